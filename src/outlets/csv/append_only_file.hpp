// A file that only grows at its end, one whole record at a time: the recorder's file.
// append_only_file_posix.cpp and append_only_file_windows.cpp are its two bodies; nothing of
// either platform's types leaks through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Why open refuses a file that another recorder has open.
inline constexpr const char* lockedByAnotherRecorder = "another program is recording to it";

// What a file held when it was opened.
struct AppendOnlyFileStart {
    std::string head;  // its first bytes
    bool empty = true;
    bool endsInLineFeed = false;
};

class AppendOnlyFile {
public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Opens path for reading and appending, creating an empty file when there is none, takes
    // the advisory lock that keeps a second recorder out while this one has the file open, and
    // tells what it holds (up to headBytes of its start). Only a regular file (or a link to
    // one) is taken: a folder, a device (the instrument's own port, say), a pipe or a socket is
    // refused without being opened, and so is a file that another recorder holds ("another
    // program is recording to it"). On failure returns false with the reason in problem, and
    // the file stays closed.
    bool open(const std::string& path, std::size_t headBytes, AppendOnlyFileStart& start,
              std::string& problem);

    bool isOpen() const { return handle != closedHandle; }

    // False when path no longer names the open file: it was removed, or another file took its
    // place (renamed away and created anew, as log rotation does). True while it does, and
    // when the path cannot be looked at for another reason.
    bool stillAtPath(const std::string& path) const;

    // Writes bytes at the file's end, in one write unless the system takes them in parts.
    // When a write fails, whatever part of bytes did arrive is cut off again, so the file keeps
    // only whole records. Returns false with the reason in problem.
    bool append(const std::string& bytes, std::string& problem);

    void close();

private:
    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle = closedHandle;  // a file descriptor, or a HANDLE on Windows
};
