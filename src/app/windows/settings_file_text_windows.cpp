/*
 * Reads a whole settings file into memory as raw bytes, or returns a refusal whose text says why.
 * The path is judged by its type before it is opened, and the size is counted from the bytes
 * really read, so a file that grows meanwhile is still stopped at the limit.
 */
#include "app/settings_file_text.hpp"

#include <fstream>
#include <system_error>

SettingsFileText readSettingsFileText(const std::filesystem::path& path) {
    // The type first: a folder or a device is never opened.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before error, because status() may set error for a missing path too, and missing
    // would then stay false.
    if (status.type() == std::filesystem::file_type::not_found) {
        SettingsFileText file = SettingsFileText::refused("cannot be read: No such file or directory");
        file.missing = true;
        return file;
    }
    if (error) return SettingsFileText::refused("cannot be read: " + error.message());
    if (status.type() != std::filesystem::file_type::regular)
        return SettingsFileText::refused("is not a regular file (a folder, a FIFO, a device): refused");
    std::ifstream in(path, std::ios::binary);
    if (!in) return SettingsFileText::refused("cannot be read");
    SettingsFileText file;
    char buffer[16384];
    // The last chunk is usually short: read() then fails, but gcount() still has bytes to keep.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        file.text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (file.text.size() > settingsFileSizeLimit)
            return SettingsFileText::refused("is larger than 256 KiB, too large for a settings file: refused");
    }
    if (in.bad()) return SettingsFileText::refused("cannot be read");
    return file;
}
