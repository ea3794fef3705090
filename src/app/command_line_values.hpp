// What a command line says: the action it asks for and the value of each option, as the
// parser (command_line) and the table of options (option_table) both know it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A settings file named on the command line: --config FILE (it must be there) or
// --config-if-present FILE (nothing when it is not there).
struct SettingsFileName {
    std::string path;
    bool required = true;
};

enum class CommandAction { RunPanel, RunLogger, ShowVersion, ShowHelp, ListPorts, Refuse };

struct CommandLine {
    CommandAction action = CommandAction::RunPanel;
    std::optional<std::string> recordPath;  // --record FILE
    std::optional<std::string> recordingsFolder;  // --recordings DIR: where W records
    std::optional<std::string> portName;    // --port NAME: connect at start, or wait for it
    std::optional<std::string> publishUrl;  // --publish URL
    std::optional<std::string> subscribeUrl;  // --subscribe URL: the readings from a broker
    std::optional<std::string> mqttCaFile;  // --mqtt-ca FILE
    std::optional<std::string> mqttPasswordFile;  // --mqtt-password-file FILE
    std::optional<std::string> mqttCertFile;      // --mqtt-cert FILE
    std::optional<std::string> mqttKeyFile;       // --mqtt-key FILE
    bool haDiscovery = false;                     // --ha-discovery
    std::vector<std::string> limits;        // --limit C1=LOW:HIGH, each as given (read at start)
    std::optional<std::string> replayPath;  // --replay FILE: the readings from a recording
    std::optional<std::string> speedText;   // --speed N as given
    unsigned replaySpeed = 1;               // --speed N, 1 to 1000
    std::optional<std::string> metricsAddress;    // --metrics [HOST:]PORT
    std::optional<std::string> influxUrl;         // --influx URL
    std::optional<std::string> influxTokenFile;   // --influx-token-file FILE
    std::optional<std::string> webAddress;        // --web [HOST:]PORT
    std::optional<std::string> webPasswordFile;   // --web-password-file FILE
    std::optional<std::string> webCertFile;       // --web-cert FILE
    std::optional<std::string> webKeyFile;        // --web-key FILE
    std::optional<std::string> picturesFolder;    // --pictures DIR: where P saves the window
    std::vector<SettingsFileName> configFiles;    // --config FILE, each in order; a later file's keys win
    std::optional<std::string> spoolFolder;       // --spool DIR: unacknowledged readings on disk
    std::optional<std::string> spoolMaxText;      // --spool-max N as given
    std::size_t spoolMax = 1000000;               // --spool-max N: readings the spool keeps
    std::string problem;                    // why the command line was refused
};
