// The recorder (--record FILE) as an outlet.
#include "outlet_factories.hpp"
#include "reading_recorder.hpp"

namespace {

class RecorderOutlet : public ReadingOutlet {
public:
    explicit RecorderOutlet(std::atomic<std::uint64_t>* rowCount) : rows(rowCount) {}

    bool start(const std::string& path) { return startRecording(recorder, path); }

    void take(const CompleteReading& reading) override {
        recorder.record(reading);
        // Asked after record(), so the row just handed over counts only if the recording is still
        // going on.
        if (recorder.isRecording()) {
            // Relaxed is enough for a plain count: no other data is published through it.
            if (rows) rows->fetch_add(1, std::memory_order_relaxed);
        } else {
            lostRows = true;  // the recording ended on a failed write
        }
    }

    // Once a row is lost this stays false, since nothing sets lostRows back.
    bool deliveredAll() const override { return !lostRows; }

private:
    ReadingRecorder recorder;
    std::atomic<std::uint64_t>* rows;
    bool lostRows = false;
};

}  // namespace

bool prepareRecorderOutlet(const CommandLine& commandLine, const OutletContext& context, PreparedOutlet& prepared,
                     std::string&) {
    if (!commandLine.recordPath) return true;
    auto outlet = std::make_unique<RecorderOutlet>(context.recordedRows);
    RecorderOutlet* recorder = outlet.get();
    const std::string path = *commandLine.recordPath;
    prepared.outlet = std::move(outlet);
    // The text parameter stays untouched, so on a failure the caller finds its problem empty and
    // prints no second line.
    prepared.start = [recorder, path](std::string&) { return recorder->start(path); };  // prints its own lines
    return true;
}
