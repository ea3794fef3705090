#include "app/settings_folder.hpp"

#include <cstdlib>

std::optional<std::filesystem::path> settingsFolder() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config && std::filesystem::path(config).is_absolute())
        return std::filesystem::path(config) / "tqr350";
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config" / "tqr350";
    return std::nullopt;
}
