// The windowless logger (--no-window): no window, no display, no pictures or fonts. It keeps
// the link to one port as the panel does (waits for a late port, reopens a lost one), reads
// it, and hands every reading the panel's readout would show to the outlets (the recorder,
// the publisher, the metrics, the database). Ends on SIGINT or SIGTERM (Ctrl+C, the console's
// close on Windows): the port is closed ("Closed NAME port") and its statistics printed, the
// held-back console lines are printed, the publishing ends.
#pragma once

#include <string>

#include "app/command_line.hpp"
#include "serial/serial_port_io.hpp"

class ReadingFanOut;
class Serial_win;
class StartupReport;

// The logger of a --no-window command line over the ports of locations: its outlets checked
// and started (the exit status 2 after the error line of one refused), then, the start being
// over, runHeadlessLogger; with --replay FILE, the windowless replay (headless_replay.hpp).
int runLogger(const CommandLine& commandLine, const serial_io::PortLocations& locations, StartupReport& report);

// Runs until a stop is asked for; returns the exit status, 0.
int runHeadlessLogger(Serial_win& serial, ReadingFanOut& fanOut, const std::string& portName);
