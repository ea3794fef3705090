// A settings file: TOML whose keys are the long options' names without "--" (port = "ttyUSB0",
// limit = ["C1=-1.5:2.0"], ha-discovery = true). Every option with a value is a key, a switch
// takes true or false, a repeatable option an array of texts; --version, --help, --list and
// the --config options are not keys. No option holds a secret itself (passwords and tokens
// stay in the files that --mqtt-password-file and --influx-token-file name), so no key does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/option_table.hpp"

// One key of the file.
struct Setting {
    const OptionSpec* option = nullptr;
    std::vector<std::string> values;   // one for a value, each element for a repeatable option
    bool on = false;                   // a switch: true or false
    std::vector<std::string> places;   // "FILE:LINE" of each value (of the key for a switch)
};

struct SettingsFile {
    std::vector<Setting> settings;  // in the file's order
    bool missing = false;           // there is no such file (problem says so)
    std::string problem;            // one line to follow "Error: ", "FILE:LINE: ..."; empty when read
};

// The file's name as its error lines show it.
std::string settingsFileShownName(const std::filesystem::path& path);

SettingsFile readSettingsFile(const std::filesystem::path& path);
