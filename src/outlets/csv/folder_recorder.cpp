#include "outlets/csv/folder_recorder.hpp"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <system_error>

namespace {

// Creates the file only when nothing is at the path: a recording never replaces one.
bool createNew(const std::filesystem::path& file, bool& taken, std::string& problem) {
#ifdef _WIN32
    const int fd = _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
#endif
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
    return true;
}

}  // namespace

std::string recordingFileName(const std::string& portName, std::chrono::system_clock::time_point at) {
    std::string port = portName.substr(portName.find_last_of("/\\") == std::string::npos ? 0 : portName.find_last_of("/\\") + 1);
    for (char& c : port)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    if (port.empty()) port = "port";
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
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
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::filesystem::path candidate =
            folder / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + ".csv");
        bool taken = false;
        if (!createNew(candidate, taken, problem)) {
            if (taken) continue;
            problem = "cannot create " + candidate.string() + ": " + problem;
            return false;
        }
        path = candidate.u8string();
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
        on = true;
    }
    std::string problem;
    if (!startFile(problem)) {
        std::cout << "Error: " << problem << std::endl;
        on = false;
    }
}
