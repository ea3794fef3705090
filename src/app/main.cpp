// TQR350 front panel: a window showing the instrument's panel, driven by its serial link.
#include <iostream>
#include <string>

#include "command_line.hpp"
#include "display_check.hpp"
#include "front_panel.hpp"
#include "leak_check.hpp"
#include "port_list_command.hpp"
#include "reading_recorder.hpp"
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
        case CommandAction::RunPanel: break;
    }
    ReadingRecorder recorder;  // the file is opened, or refused, before anything else
    if (commandLine.recordPath && !startRecording(recorder, *commandLine.recordPath)) return badArguments;
    Serial_win serial;  // discovers the ports before the window opens
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::cerr << problem << std::endl;
        return startFailed;
    }
    const int status = runFrontPanel(serial, recorder, commandLine.portName.value_or(""));
    checkLeaksWhileLibrariesAreLoaded();
    return status;
}
