// The text of a settings file, read with a bound: a settings file is a few lines, so anything
// that is not a regular file of a sane size (a folder, a FIFO that would never end, a device,
// a log file named by mistake) is refused before it is read, never waited on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

inline constexpr std::size_t settingsFileSizeLimit = 256 * 1024;

struct SettingsFileText {
    std::string text;
    bool missing = false;  // there is no such file
    std::string problem;   // why it was refused, to follow "FILE: "; empty when read

    static SettingsFileText refused(std::string why) {
        SettingsFileText file;
        file.problem = std::move(why);
        return file;
    }
};

// On Linux, also refuses a file that every user may change (o+w): its options could send
// the recording or the readings anywhere. Whose file it is does not matter (the service's
// user reads root's files in /etc/tqr350).
SettingsFileText readSettingsFileText(const std::filesystem::path& path);
