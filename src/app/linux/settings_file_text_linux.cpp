#include "app/settings_file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SettingsFileText readSettingsFileText(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO returns at once; its type is then looked at on the
    // open descriptor, which no rename can swap.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        SettingsFileText file = SettingsFileText::refused(std::string("cannot be read: ") + std::strerror(error));
        // A folder on the way that this user may not enter hides the file as well as its
        // absence does (another user's HOME): only a file that is seen and refused is an error.
        struct stat seen {};
        file.missing = error == ENOENT || error == ENOTDIR || (error == EACCES && ::stat(path.c_str(), &seen) != 0);
        return file;
    }
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0) problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) problem = "is not a regular file (a folder, a FIFO, a device): refused";
    else if (static_cast<unsigned long long>(info.st_size) > settingsFileSizeLimit)
        problem = "is larger than 256 KiB, too large for a settings file: refused";
    else if (info.st_mode & S_IWOTH)
        problem = "may be changed by every user: refused (chmod o-w the file)";
    SettingsFileText file = SettingsFileText::refused(problem);
    // Read to the end, but never past the limit: the file may grow while it is read.
    char buffer[16384];
    while (problem.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) problem = std::string("cannot be read: ") + std::strerror(errno);
        if (got <= 0) break;
        file.text.append(buffer, static_cast<std::size_t>(got));
        if (file.text.size() > settingsFileSizeLimit)
            problem = "is larger than 256 KiB, too large for a settings file: refused";
    }
    ::close(fd);
    if (!problem.empty()) return SettingsFileText::refused(problem);
    return file;
}
