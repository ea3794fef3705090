// The recording that the panel's W key and its setup view switch on and off: while on, the
// open port's complete readings go to a new file in the recordings folder, named by the port,
// the date and the time ("ttyUSB0_2027-01-04_21-35-12.csv"), never one that is there already.
// Switched on before a port is open, it starts its file when one opens. Belongs to the thread
// that reads the port, as every outlet does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "outlets/csv/reading_recorder.hpp"
#include "outlets/reading_outlet.hpp"

// The file name for a recording of portName begun at `at`, local time; a port's path is cut to
// its last part and anything but letters, digits, '-' and '.' becomes '_'.
std::string recordingFileName(const std::string& portName, std::chrono::system_clock::time_point at);

class FolderRecorder : public ReadingOutlet {
public:
    // rowCount, when given, counts the rows written; it must outlive the outlet.
    explicit FolderRecorder(std::atomic<std::uint64_t>* rowCount = nullptr) : rows(rowCount) {}

    // Starts recording into folder (created when missing). Returns the line the glass shows:
    // "Recording to NAME", or the reason when the file cannot be made (then it stays off).
    std::string switchOn(const std::filesystem::path& folder);
    // Ends the file ("Recording to FILE ended"); returns the glass's line.
    std::string switchOff();
    bool isOn() const { return on; }
    // The file being written; empty while waiting for a port.
    const std::string& filePath() const { return path; }

    void take(const CompleteReading& reading) override;
    void portChanged(const std::string& portName) override;
    void stop() override { switchOff(); }

private:
    bool startFile(std::string& problem);

    std::unique_ptr<ReadingRecorder> recorder;  // of the file being written
    std::atomic<std::uint64_t>* rows;
    std::filesystem::path folder;
    std::string port;  // the open port; empty: none
    std::string path;
    bool on = false;
};
