#include "app/settings_folder.hpp"

#include <cstdlib>

std::optional<std::filesystem::path> settingsFolder() {
    // Wide, so that a user name outside the ANSI code page still leads to the folder.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData && *appData && std::filesystem::path(appData).is_absolute())
        return std::filesystem::path(appData) / L"tqr350";
    return std::nullopt;
}
