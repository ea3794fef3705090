// Where the user's settings file and the panel's kept state live: the tqr350 folder under
// $XDG_CONFIG_HOME (else ~/.config) on Linux, under %APPDATA% on Windows.
#pragma once

#include <filesystem>
#include <optional>

// Empty when the environment names no home for it (no HOME, no APPDATA).
std::optional<std::filesystem::path> settingsFolder();
