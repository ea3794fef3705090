/*
 * Flushes stdio's buffer first, since the system call sees only what has reached the kernel.
 */
#include "spool/sync_file.hpp"

#ifdef _WIN32
#include <io.h>
bool syncFile(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }
#else
#include <unistd.h>
bool syncFile(std::FILE* file) { return std::fflush(file) == 0 && fdatasync(fileno(file)) == 0; }
#endif
