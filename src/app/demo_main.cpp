// tqr350-demo: the front panel as shipped, except that the serial link looks for ports in a
// prepared directory (a sysfs-like tree and a device folder) instead of /sys and /dev, so a
// simulated instrument on a pseudo-terminal shows up as a USB serial port. After the two
// folders it takes the panel's own options, --no-window (the windowless logger) too. Built
// as tqr350 is: tqr350-demo without a graphics library, which becomes tqr350-demo-panel for
// the window.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "app/command_line.hpp"
#include "app/settings_command_line.hpp"
#include "app/headless_logger.hpp"
#include "app/panel_window.hpp"
#include "app/port_list_command.hpp"
#include "serial/serial_port_io.hpp"
#include "app/startup_report.hpp"

namespace {

constexpr int badArguments = 2;

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int refuse(const std::string& message) {
    std::cerr << "tqr350-demo: " << message << "\n"
              << "Usage: tqr350-demo SYS_ROOT DEV_ROOT [--record FILE] [--port NAME] [--pictures DIR] [--publish URL ...]\n"
                 "       tqr350-demo SYS_ROOT DEV_ROOT --no-window --port NAME [--record FILE] [--publish URL ...]\n"
                 "       tqr350-demo SYS_ROOT DEV_ROOT --list\n"
                 "       (run from the folder that holds medias/ and fonts/)"
              << std::endl;
    return badArguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return refuse("expects two folders, the sysfs root and the device root, then the panel's options");
    const serial_io::PortLocations locations{argv[1], argv[2]};
    if (!isDirectory(locations.sysRoot)) return refuse("no folder at " + locations.sysRoot);
    if (!isDirectory(locations.devRoot)) return refuse("no folder at " + locations.devRoot);
    const CommandLine commandLine = parseCommandLineWithSettings(argc, argv, 3);
    switch (commandLine.action) {
        case CommandAction::ListPorts: return printPortList(locations);
        case CommandAction::RunPanel:
        case CommandAction::RunLogger: break;
        case CommandAction::Refuse: return refuse(commandLine.problem);
        case CommandAction::ShowVersion:
        case CommandAction::ShowHelp: return refuse("takes no --version or --help");
    }

    if (commandLine.replayPath || commandLine.subscribeUrl) {  // a port tree is what the demo is for
        std::cerr << "tqr350-demo: " << (commandLine.replayPath ? "--replay" : "--subscribe") << " is for tqr350"
                  << std::endl;
        return badArguments;
    }
    StartupReport report({}, false);  // nothing kept: the demo always has its terminal
    if (commandLine.action == CommandAction::RunLogger) return runLogger(commandLine, locations, report);
    return runPanelWindow(commandLine, locations, argv, report);
}
