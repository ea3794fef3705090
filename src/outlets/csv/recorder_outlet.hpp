// The recorder (--record FILE) as an outlet: every complete reading becomes a row, and the rows
// written are counted for the metrics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "outlets/csv/reading_recorder.hpp"
#include "outlets/reading_outlet.hpp"

class RecorderOutlet : public ReadingOutlet {
public:
    // rowCount, when given, counts the rows written; it must outlive the outlet.
    explicit RecorderOutlet(std::atomic<std::uint64_t>* rowCount) : rows(rowCount) {}

    // Starts the recording and says so on the console ("Recording to FILE" or its error line).
    bool start(const std::string& path) { return startRecording(recorder, path); }

    void take(const CompleteReading& reading) override;
    bool deliveredAll() const override { return !lostRows; }

private:
    ReadingRecorder recorder;
    std::atomic<std::uint64_t>* rows;
    bool lostRows = false;
};
