/*
 * Claims a name by leaving an empty file there; O_EXCL makes check and creation one step, so two
 * callers cannot both get created.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outlets/csv/new_file.hpp"

NewFileOutcome createNewFile(const std::filesystem::path& file, std::string& problem) {
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return NewFileOutcome::taken;
        problem = std::strerror(errno);
        return NewFileOutcome::failed;
    }
    ::close(fd);
    return NewFileOutcome::created;
}
