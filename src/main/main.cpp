// TQR350 front panel: a window showing the instrument's panel, driven by its serial link.
#include <iostream>

#include "command_line.hpp"
#include "front_panel.hpp"
#include "serial_win.hpp"
#include "windows_console.hpp"

namespace {
constexpr int badArguments = 2;
}

int main(int argc, char** argv) {
    attachParentConsole();  // Windows: console lines into the terminal that started the panel
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.action) {
        case CommandAction::ShowVersion: std::cout << versionText() << std::endl; return 0;
        case CommandAction::ShowHelp: std::cout << usageText() << std::flush; return 0;
        case CommandAction::Refuse:
            std::cerr << "tqr350: " << commandLine.problem << "\n" << usageText() << std::flush;
            return badArguments;
        case CommandAction::RunPanel: break;
    }
    Serial_win serial;  // discovers the ports before the window opens
    return runFrontPanel(serial);
}
