/*
 * Claims a name by leaving an empty file there; _wopen takes the path's wide characters
 * unconverted, and _O_EXCL makes an existing name fail with EEXIST.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outlets/csv/new_file.hpp"

NewFileOutcome createNewFile(const std::filesystem::path& file, std::string& problem) {
    const int fd = _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        if (errno == EEXIST) return NewFileOutcome::taken;
        problem = std::strerror(errno);
        return NewFileOutcome::failed;
    }
    _close(fd);
    return NewFileOutcome::created;
}
