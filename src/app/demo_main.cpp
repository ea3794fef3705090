// tqr350-demo: the front panel as shipped, except that the serial link looks for ports in a
// prepared directory (a sysfs-like tree and a device folder) instead of /sys and /dev, so a
// simulated instrument on a pseudo-terminal shows up as a USB serial port. After the two
// folders it takes the panel's own options, --no-window (the windowless logger) too.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "command_line.hpp"
#include "display_check.hpp"
#include "front_panel.hpp"
#include "headless_logger.hpp"
#include "leak_check.hpp"
#include "port_list_command.hpp"
#include "reading_outlets.hpp"
#include "serial_source.hpp"
#include "serial_win.hpp"

namespace {

constexpr int badArguments = 2;
constexpr int startFailed = 1;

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
    const CommandLine commandLine = parseCommandLine(argc, argv, 3);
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
    ReadingOutlets outlets;  // every outlet is checked, or refused, before the window
    if (!outlets.start(commandLine, locations)) return badArguments;
    Serial_win serial(locations);  // discovers the ports before the window opens
    serial.setPortNotice([&outlets](const std::string& portName) { outlets.portChanged(portName); });
    if (commandLine.action == CommandAction::RunLogger) return runHeadlessLogger(serial, outlets, *commandLine.portName);
    DisplayCheck display;
    if (const std::string problem = display.connect(); !problem.empty()) {
        std::cerr << problem << std::endl;
        return startFailed;
    }
    SerialSource source(serial, outlets.taker(), commandLine.portName.value_or(""), outlets.measuring(serial));
    const int status =
        runFrontPanel(source, outlets.measures(), [&display] { display.release(); }, commandLine.picturesFolder.value_or(""));
    outlets.stop();
    checkLeaksWhileLibrariesAreLoaded();
    return status;
}
