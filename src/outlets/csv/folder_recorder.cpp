/*
 * Turns an on/off switch and the port's name into a run of CSV files, one for each recording and
 * port. switchOn and portChanged both lead to startFile, which claims an unused name in the folder
 * and opens a ReadingRecorder on it. take then hands readings to that recorder until switchOff,
 * another port or a failed write ends the file. While on is true, an empty path means that no port
 * has been named yet.
 */
#include "outlets/csv/folder_recorder.hpp"

#include <cctype>
#include <ctime>
#include <iostream>
#include <system_error>

#include "outlets/csv/new_file.hpp"
#include "readings/calendar_parts.hpp"

std::string recordingFileName(const std::string& portName, std::chrono::system_clock::time_point at) {
    const std::size_t separator = portName.find_last_of("/\\");
    std::string port = separator == std::string::npos ? portName : portName.substr(separator + 1);
    for (char& c : port)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    // Empty when portName is empty or ends in a separator: "/dev/ttyUSB0" gives "ttyUSB0", but
    // "/dev/" leaves nothing.
    if (port.empty()) port = "port";
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    toLocalParts(seconds, local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return port + "_" + stamp + ".csv";
}

bool FolderRecorder::startFile(std::string& problem) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        problem = "cannot create " + folder.string() + ": " + error.message();
        return false;
    }
    const std::string name = recordingFileName(port, std::chrono::system_clock::now());
    const std::string stem = name.substr(0, name.size() - 4);
    // Recordings begun within one second share a name, so later ones get a number:
    // "ttyUSB0_2027-01-04_21-35-12.csv", then "ttyUSB0_2027-01-04_21-35-12-2.csv".
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::filesystem::path candidate =
            folder / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + ".csv");
        const NewFileOutcome made = createNewFile(candidate, problem);
        if (made == NewFileOutcome::taken) continue;
        if (made == NewFileOutcome::failed) {
            problem = "cannot create " + candidate.string() + ": " + problem;
            return false;
        }
        path = candidate.u8string();
        // The claimed file is still empty, which makes the recorder write the header along with
        // the first row; without a reading the file stays empty.
        recorder = std::make_unique<ReadingRecorder>();
        if (startRecording(*recorder, path)) return true;  // says "Recording to FILE" or why not
        problem = "cannot record to " + path;
        path.clear();
        return false;
    }
    problem = "too many recordings of this second in " + folder.string();
    return false;
}

std::string FolderRecorder::switchOn(const std::filesystem::path& recordingsFolder) {
    if (on) switchOff();
    folder = recordingsFolder;
    // port keeps its name after the port closes, so this waits only if no port was ever named;
    // otherwise the file is made at once.
    if (port.empty()) {
        on = true;
        std::cout << "Recording into " << folder.string() << " once a port is open" << std::endl;
        return "Recording once a port is open";
    }
    std::string problem;
    if (!startFile(problem)) {
        std::cout << "Error: " << problem << std::endl;
        return "Not recording: " + problem;
    }
    on = true;
    return "Recording to " + std::filesystem::path(path).filename().string();
}

std::string FolderRecorder::switchOff() {
    if (!on) return "Not recording";
    on = false;
    recorder.reset();
    if (path.empty()) return "Recording off";
    std::cout << "Recording to " << path << " ended" << std::endl;
    const std::string name = std::filesystem::path(path).filename().string();
    path.clear();
    return "Recorded to " + name;
}

void FolderRecorder::take(const CompleteReading& reading) {
    if (!on || !recorder) return;
    recorder->record(reading);
    // record returns nothing, so whether the recorder is still recording tells if the row was
    // written and counts.
    if (recorder->isRecording()) {
        if (rows) rows->fetch_add(1, std::memory_order_relaxed);
    } else {
        on = false;  // a failed write ended it, and said so
        path.clear();
        recorder.reset();
    }
}

void FolderRecorder::portChanged(const std::string& portName) {
    if (portName.empty() || portName == port) {
        if (!portName.empty()) port = portName;
        return;  // a closed port leaves the file open for its return
    }
    port = portName;
    if (!on) return;
    if (!path.empty()) {  // another port: a file of its own
        switchOff();
        // switchOff cleared on, and take drops readings without it.
        on = true;
    }
    std::string problem;
    if (!startFile(problem)) {
        std::cout << "Error: " << problem << std::endl;
        on = false;
    }
}
