/*
 * Resolves Linux's /proc/self/exe link; failure gives an empty path, not an exception.
 */
#include "panel/executable_path.hpp"

#include <system_error>

std::filesystem::path executablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}
