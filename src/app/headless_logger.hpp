// The windowless logger (--no-window): no window, no display, no pictures or fonts. It keeps
// the link to one port as the panel does (waits for a late port, reopens a lost one), reads
// it, and hands every reading the panel's readout would show to the outlets (the recorder,
// the publisher, the metrics, the database). Ends on SIGINT or SIGTERM (Ctrl+C, the console's
// close on Windows): the port is closed ("Closed NAME port") and its statistics printed, the
// held-back console lines are printed, the publishing ends.
#pragma once

#include <string>

class ReadingOutlets;
class Serial_win;

// Runs until a stop is asked for; returns the exit status, 0.
int runHeadlessLogger(Serial_win& serial, ReadingOutlets& outlets, const std::string& portName);
