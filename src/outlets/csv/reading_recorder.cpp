#include "outlets/csv/reading_recorder.hpp"

#include <iostream>

#include "readings/local_time_text.hpp"
#include "readings/volts_text.hpp"

namespace {

// What the start of a file must be to take our rows: the header, then its line end or nothing.
bool startsWithHeader(const std::string& head) {
    const std::string header = recordingHeader;
    if (head.compare(0, header.size(), header) != 0) return false;
    const std::string rest = head.substr(header.size());
    return rest.empty() || rest[0] == '\n' || rest.compare(0, 2, "\r\n") == 0;
}

}  // namespace

std::string recordingRow(const CompleteReading& reading) {
    std::string row = isoLocalTimeText(reading.completedAt);
    for (const std::int32_t value : reading.hundredths) row += "," + formatVolts(value);
    row += "\n";
    return row;
}

bool ReadingRecorder::start(const std::string& filePath, std::string& problem) {
    if (!openAt(filePath, problem)) return false;
    path = filePath;
    return true;
}

bool ReadingRecorder::openAt(const std::string& filePath, std::string& problem) {
    const std::string header = recordingHeader;
    AppendOnlyFileStart contents;
    if (!file.open(filePath, header.size() + 2, contents, problem)) return false;
    if (!contents.empty && !startsWithHeader(contents.head)) {
        file.close();
        problem = std::string("its first line is not ") + recordingHeader;
        return false;
    }
    if (contents.empty) pendingStart = header + "\n";
    else if (!contents.endsInLineFeed) pendingStart = "\n";  // its last line was left open
    else pendingStart.clear();
    return true;
}

// The file at the path went away under the recording (rm, or a rotation that renamed it):
// the rows would go to a file nobody can find, so they go to a new one at the path.
bool ReadingRecorder::goOnInNewFile() {
    std::cout << "Recording to " << path << ": the file was removed or replaced; going on in a new file"
              << std::endl;
    file.close();
    std::string problem;
    if (openAt(path, problem)) return true;
    stop(problem);
    return false;
}

void ReadingRecorder::stop(const std::string& problem) {
    std::cout << "Error: Recording to " << path << " stopped: " << problem << std::endl;
    file.close();
}

void ReadingRecorder::record(const CompleteReading& reading) {
    if (!isRecording()) return;
    if (!file.stillAtPath(path) && !goOnInNewFile()) return;
    std::string problem;
    if (!file.append(pendingStart + recordingRow(reading), problem)) {
        stop(problem);
        return;
    }
    pendingStart.clear();
}

bool startRecording(ReadingRecorder& recorder, const std::string& path) {
    std::string problem;
    if (!recorder.start(path, problem)) {
        std::cout << "Error: Cannot record to " << path << ": " << problem << std::endl;
        return false;
    }
    std::cout << "Recording to " << path << std::endl;
    return true;
}
