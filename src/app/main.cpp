// TQR350 front panel: a window showing the instrument's panel, driven by its serial link; with
// --no-window, a logger of one port without a window.
#include <iostream>
#include <string>

#include "command_line.hpp"
#include "display_check.hpp"
#include "front_panel.hpp"
#include "headless_logger.hpp"
#include "leak_check.hpp"
#include "port_list_command.hpp"
#include "reading_outlets.hpp"
#include "serial_win.hpp"
#include "windows_console.hpp"

namespace {
constexpr int badArguments = 2;
constexpr int startFailed = 1;
}

int main(int argc, char** argv) {
    attachParentConsole();  // Windows: console lines into the terminal that started the panel
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.action) {
        case CommandAction::ShowVersion: std::cout << versionText() << std::endl; return 0;
        case CommandAction::ShowHelp: std::cout << usageText() << std::flush; return 0;
        case CommandAction::ListPorts: return printPortList({});  // needs no display
        case CommandAction::Refuse:
            std::cerr << "tqr350: " << commandLine.problem << "\n" << usageText() << std::flush;
            return badArguments;
        case CommandAction::RunPanel:
        case CommandAction::RunLogger: break;
    }
    ReadingOutlets outlets;  // the file and the broker are checked, or refused, before anything else
    if (!outlets.start(commandLine)) return badArguments;
    Serial_win serial;  // discovers the ports before the window opens
    if (commandLine.action == CommandAction::RunLogger)  // no display, no window
        return runHeadlessLogger(serial, outlets, *commandLine.portName);
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::cerr << problem << std::endl;
        return startFailed;
    }
    const int status = runFrontPanel(serial, outlets.recorder(), commandLine.portName.value_or(""), outlets.publishing());
    outlets.stop();
    checkLeaksWhileLibrariesAreLoaded();
    return status;
}
