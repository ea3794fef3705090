// The recorder behind --record FILE: every complete reading becomes one CSV row,
// "2026-12-15T10:04:05.123+01:00,1.50,2.25,-0.50,10.00", below the header "time,C1,C2,C3,C4".
#pragma once

#include <cstdint>
#include <string>

#include "outlets/csv/append_only_file.hpp"
#include "readings/complete_reading.hpp"

// The first line of every recording.
inline constexpr const char* recordingHeader = "time,C1,C2,C3,C4";

// One row: the local time the reading was completed, then each value in volts; ends in a line
// feed.
std::string recordingRow(const CompleteReading& reading);

class ReadingRecorder {
public:
    // Opens path to append to it: a new or empty file gets the header with the first row;
    // a file whose first line is not the header is refused, and so is a file that another
    // recorder has open. Returns false with the reason in problem; the recorder then stays idle.
    bool start(const std::string& path, std::string& problem);

    bool isRecording() const { return file.isOpen(); }

    // Appends the row of one reading, in one write that reaches the system at once. When the
    // file was removed or replaced since the last row, it says so in one line and goes on in a
    // new file at the path, which gets the header first. A write or a new file that fails
    // prints one error line and ends the recording. Idle, it does nothing.
    void record(const CompleteReading& reading);

private:
    bool openAt(const std::string& filePath, std::string& problem);
    bool goOnInNewFile();
    void stop(const std::string& problem);

    AppendOnlyFile file;
    std::string path;
    std::string pendingStart;  // what goes in front of the first row: the header or a line end
};

// Starts the recording for the program's start-up and says so on the console: "Recording
// to FILE", or an error line when the file is refused (then returns false).
bool startRecording(ReadingRecorder& recorder, const std::string& path);
