#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outlets/csv/append_only_file.hpp"

namespace {

std::string reasonOf(int error) { return error == EISDIR ? "it is a folder" : std::strerror(error); }

// Reads up to count bytes from offset, without moving the file's position.
bool readAt(int fd, off_t offset, std::size_t count, std::string& bytes) {
    bytes.assign(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, &bytes[done], count - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// Only a regular file takes rows: a device may be the instrument's own port, which must never
// receive a byte, and a pipe or a socket cannot keep whole rows.
std::string notAFileReason(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISFIFO(mode)) return "it is a pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

// The lock lives as long as the descriptor; a second open of the file, by this program or
// another, cannot take it meanwhile. A file system without locks (ENOLCK, EOPNOTSUPP) is
// recorded to without one: only a lock that another holds refuses the file.
bool lockAgainstOtherRecorders(int fd, std::string& problem) {
    int result = 0;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0 || errno != EWOULDBLOCK) return true;
    problem = lockedByAnotherRecorder;
    return false;
}

bool describe(int fd, std::size_t headBytes, AppendOnlyFileStart& start) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    start = AppendOnlyFileStart{};
    if (info.st_size == 0) return true;
    std::string last;
    if (!readAt(fd, 0, headBytes, start.head) || !readAt(fd, info.st_size - 1, 1, last)) return false;
    start.empty = false;
    start.endsInLineFeed = last == "\n";
    return true;
}

}  // namespace

AppendOnlyFile::~AppendOnlyFile() { close(); }

bool AppendOnlyFile::open(const std::string& path, std::size_t headBytes, AppendOnlyFileStart& start,
                          std::string& problem) {
    close();
    // Looked at before the open: opening a serial port alone already changes its lines.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        problem = notAFileReason(named.st_mode);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        problem = reasonOf(errno);
        return false;
    }
    struct stat opened {};  // another kind of node may have taken the path meanwhile
    const bool looked = ::fstat(fd, &opened) == 0;
    if (!looked || !S_ISREG(opened.st_mode)) {
        problem = looked ? notAFileReason(opened.st_mode) : reasonOf(errno);
        ::close(fd);
        return false;
    }
    if (!lockAgainstOtherRecorders(fd, problem)) {
        ::close(fd);
        return false;
    }
    if (!describe(fd, headBytes, start)) {
        problem = reasonOf(errno);
        ::close(fd);
        return false;
    }
    handle = fd;
    return true;
}

bool AppendOnlyFile::stillAtPath(const std::string& path) const {
    struct stat open {}, named {};
    if (::fstat(static_cast<int>(handle), &open) != 0) return true;
    if (::stat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool AppendOnlyFile::append(const std::string& bytes, std::string& problem) {
    const int fd = static_cast<int>(handle);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        problem = wrote < 0 ? std::strerror(errno) : "the system took no bytes";
        // A full disk can take the first part of a record: cut it off again.
        struct stat info {};
        if (done > 0 && ::fstat(fd, &info) == 0)
            (void)::ftruncate(fd, info.st_size - static_cast<off_t>(done));
        return false;
    }
    return true;
}

void AppendOnlyFile::close() {
    if (!isOpen()) return;
    ::close(static_cast<int>(handle));
    handle = closedHandle;
}
