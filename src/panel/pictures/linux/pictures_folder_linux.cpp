/*
 * Picks the folder for pictures by trying, in order, the one named in the user's XDG settings,
 * "Pictures" in the home folder and the home folder itself. The first that exists as a folder
 * wins, and the current directory is the last resort. An empty path means "not known" throughout,
 * and isFolder turns it down.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "panel/pictures/pictures_folder.hpp"

namespace {

std::filesystem::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
}

bool isFolder(const std::filesystem::path& path) {
    // The overload with an error code gives false where the other would throw, on a folder that
    // may not be read, for example.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs, as xdg-user-dirs writes it.
std::filesystem::path xdgPicturesFolder(const std::filesystem::path& home) {
    std::filesystem::path config = environmentPath("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home / ".config";
    std::ifstream dirs(config / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        // The length check rejects a line that is just the key: its last character is the opening
        // quote, and the length taken below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home "/home/me", "$HOME/Images" becomes "/home/me" + "/Images". The parts are
        // joined as strings because the path operator / would drop home before an absolute
        // "/Images".
        if (value.rfind("$HOME", 0) == 0) return home.empty() ? std::filesystem::path() : std::filesystem::path(home.string() + value.substr(5));
        return value;
    }
    return {};
}

}  // namespace

std::filesystem::path defaultPicturesFolder() {
    const std::filesystem::path home = environmentPath("HOME");
    for (const std::filesystem::path& candidate : {xdgPicturesFolder(home), home.empty() ? home : home / "Pictures", home})
        if (isFolder(candidate)) return candidate;
    return ".";
}
