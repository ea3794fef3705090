// The line that follows "Error: Cannot open ...": why the port could not be opened and what
// the user can do about it; and the same in a few words for the display glass.
#pragma once

#include <string>

#include "serial/serial_port_io.hpp"

// One line, without its line feed.
std::string explainOpenFailure(const serial_io::OpenFailure& failure);

// The same for a connect to the stand-in entry of an empty port list.
std::string explainNoPortFound();

// The glass's words for a port that could not be opened: "Port busy", "ttyUSB0 was
// unplugged", "Cannot open ttyUSB0: permission denied (join the dialout group)".
std::string openFailureNotice(const std::string& portName, const serial_io::OpenFailure& failure);

// The glass's words for an open port that went away: "ttyUSB0 was unplugged".
std::string portUnpluggedNotice(const std::string& portName);
