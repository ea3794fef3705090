/*
 * Picks the folder that recordings go to by default, from the environment and the desktop's
 * user-dirs.dirs file. It only builds a path: no folder is created or looked for, and an empty
 * result means that not even HOME is known.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/documents_folder.hpp"

namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs, as xdg-user-dirs writes it.
std::filesystem::path userDirsDocuments(const std::string& home) {
    std::filesystem::path config = environmentText("XDG_CONFIG_HOME");
    if (config.empty() || !config.is_absolute()) config = std::filesystem::path(home) / ".config";
    std::ifstream dirs(config / "user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        // The size test skips a line that ends right after the key: its last quote is the opening
        // one, and the length below would wrap below zero. "$HOME/Documents" with home /home/u
        // gives /home/u/Documents.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // The home folder itself means the user has no Documents folder of its own.
        if (std::filesystem::path(value).is_absolute() && std::filesystem::path(value) != home) return value;
    }
    return {};
}

}  // namespace

std::filesystem::path defaultRecordingsFolder() {
    // An unset variable gives an empty path, which is not absolute, so the search goes on.
    const std::filesystem::path fromEnvironment = environmentText("XDG_DOCUMENTS_DIR");
    if (fromEnvironment.is_absolute()) return fromEnvironment / "TQR350";
    const std::string home = environmentText("HOME");
    if (home.empty()) return {};
    const std::filesystem::path documents = userDirsDocuments(home);
    return (documents.empty() ? std::filesystem::path(home) / "Documents" : documents) / "TQR350";
}
