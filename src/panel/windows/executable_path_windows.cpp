/*
 * Asks Windows for the running program's file path, doubling the buffer until the path fits; an
 * empty path means that it could not be had.
 */
#include "panel/executable_path.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

std::filesystem::path executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A path that was cut off reports the full buffer size, so only a smaller length is a
        // whole path.
        if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}
