// TQR350 front panel: a window showing the instrument's panel, driven by its serial link, a
// recording played back (--replay) or a logger's readings from a broker (--subscribe); with
// --no-window, a logger of one port without a window. On Linux this is two programs built
// from this file: tqr350, which has no graphics library and becomes tqr350-panel for the
// window (panel_window.hpp).
#include <iostream>
#include <string>

#include "app/command_line.hpp"
#include "app/settings_command_line.hpp"
#include "app/headless_logger.hpp"
#include "app/panel_window.hpp"
#include "app/port_list_command.hpp"
#include "app/startup_report.hpp"
#include "app/console_attach.hpp"

namespace {

constexpr int badArguments = 2;

// The name a refusal tells the user to ask for --help: each program's own, set by the build.
#ifndef TQR350_PROGRAM_NAME
#define TQR350_PROGRAM_NAME "tqr350"
#endif

// Everything from the command line to the end of the window or of the logger.
int runProgram(int argc, char** argv, StartupReport& report) {
    const CommandLine commandLine = parseCommandLineWithSettings(argc, argv);
    switch (commandLine.action) {
        case CommandAction::ShowVersion: std::cout << versionText() << std::endl; return 0;
        case CommandAction::ShowHelp: std::cout << usageText() << std::flush; return 0;
        case CommandAction::ListPorts: return printPortList({});  // needs no display
        case CommandAction::Refuse:
            std::cerr << refusalText(commandLine.problem, TQR350_PROGRAM_NAME) << std::flush;
            return badArguments;
        case CommandAction::RunLogger: return runLogger(commandLine, {}, report);
        case CommandAction::RunPanel: return runPanelWindow(commandLine, {}, argv, report);
    }
    return badArguments;
}

}  // namespace

int main(int argc, char** argv) {
    // Windows: console lines into the terminal that started the panel. Without one (double-
    // clicked), what the start says is kept, and a failed start shows it in a message box.
    const bool consoleAttached = attachParentConsole();
    StartupReport report({&std::cout, &std::cerr, windowLibraryErrors()}, !consoleAttached);
    const int status = runProgram(argc, argv, report);
    report.finish();
    if (status != 0 && !consoleAttached) showStartupFailure(report.text());
    return status;
}
