// A file that only grows at its end, one whole record at a time: the recorder's file.
// append_only_file_posix.cpp and append_only_file_windows.cpp are its two bodies; nothing of
// either platform's types leaks through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a file held when it was opened.
struct AppendOnlyFileStart {
    bool stream = false;  // a device or a pipe: nothing can be read back from it
    std::string head;     // its first bytes (none for a stream)
    bool empty = true;
    bool endsInLineFeed = false;
};

class AppendOnlyFile {
public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Opens path for reading and appending, creating an empty file when there is none, and
    // tells what it holds (up to headBytes of its start). A folder is refused. On failure
    // returns false with the reason in problem, and the file stays closed.
    bool open(const std::string& path, std::size_t headBytes, AppendOnlyFileStart& start,
              std::string& problem);

    bool isOpen() const { return handle != closedHandle; }

    // Writes bytes at the file's end, in one write unless the system takes them in parts.
    // When a write fails, whatever part of bytes did arrive is cut off again, so the file keeps
    // only whole records. Returns false with the reason in problem.
    bool append(const std::string& bytes, std::string& problem);

    void close();

private:
    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle = closedHandle;  // a file descriptor, or a HANDLE on Windows
};
