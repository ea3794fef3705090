// A recording written for a test into a folder of its own, removed with it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#define TQR350_TEST_PID _getpid()
#else
#include <unistd.h>
#define TQR350_TEST_PID getpid()
#endif

class RecordingFolder {
public:
    explicit RecordingFolder(const std::string& name)
        : root(std::filesystem::temp_directory_path() /
               ("tqr350-" + name + "-" + std::to_string(TQR350_TEST_PID))) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    ~RecordingFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    RecordingFolder(const RecordingFolder&) = delete;
    RecordingFolder& operator=(const RecordingFolder&) = delete;

    // Writes the bytes to a file of the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = root / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    const std::filesystem::path root;
};
