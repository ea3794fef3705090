// The recorder's factory (--record FILE).
#include "app/outlet_factories.hpp"
#include "outlets/csv/recorder_outlet.hpp"

bool prepareRecorderOutlet(const CommandLine& commandLine, const OutletContext& context, PreparedOutlet& prepared,
                     std::string&) {
    if (!commandLine.recordPath) return true;
    auto outlet = std::make_unique<RecorderOutlet>(context.recordedRows);
    RecorderOutlet* recorder = outlet.get();
    const std::string path = *commandLine.recordPath;
    prepared.outlet = std::move(outlet);
    // The lambda holds a bare pointer and its own copy of the path: call it while the outlet
    // lives; it needs nothing of commandLine by then.
    prepared.start = [recorder, path](std::string&) { return recorder->start(path); };  // prints its own lines
    return true;
}
