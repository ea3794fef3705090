/*
 * Replaces the kept state file through a temporary file that takes its name only once its bytes
 * are on the disk. A failure on the way removes the temporary file and leaves the old one as it
 * was.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/kept_state.hpp"

namespace {

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped; a signal
    // before any byte was written just repeats the call.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool saveKeptState(const std::filesystem::path& file, const KeptState& state, std::string& problem) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            problem = "cannot create " + folder.string() + ": " + error.message();
            return false;
        }
        ::chmod(folder.c_str(), 0700);
    }
    // In the same folder because rename cannot move a file from one file system to another.
    std::string pattern = file.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());  // created 0600, a name of its own
    if (fd < 0) {
        problem = reason("cannot create a file beside " + file.string());
        return false;
    }
    const std::string text = keptStateText(state);
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    if (!written) problem = reason("cannot write " + std::string(name.data()));
    // close may report a late write error; after an earlier failure the first reason stands.
    if (::close(fd) != 0 && written) problem = reason("cannot write " + std::string(name.data()));
    if (problem.empty() && ::rename(name.data(), file.c_str()) != 0) problem = reason("cannot replace " + file.string());
    if (!problem.empty()) {
        ::unlink(name.data());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place here, so a folder that cannot be opened or flushed does not
    // turn success into failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
