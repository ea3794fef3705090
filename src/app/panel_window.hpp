// The window that a command line asks for (CommandAction::RunPanel), with two bodies:
// panel_window.cpp opens it in this process (the panel programs, and the Windows exe, which
// is one program); panel_exec.cpp, for the Linux fronts that must load no graphics library
// (so that the windowless logger maps none), makes this process the panel program instead.
#pragma once

#include <iosfwd>

#include "app/command_line.hpp"
#include "serial/serial_port_io.hpp"

class StartupReport;

// Runs the window until it is closed, over the ports of locations; returns the exit status.
// argv is the program's own command line, as main got it.
int runPanelWindow(const CommandLine& commandLine, const serial_io::PortLocations& locations, char** argv,
                   StartupReport& report);

// The graphics library's error stream, kept with the console's while the program starts;
// null where this process never loads the library.
std::ostream* windowLibraryErrors();
