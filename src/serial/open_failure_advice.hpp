// The line that follows "Error: Cannot open ...": why the port could not be opened and what
// the user can do about it.
#pragma once

#include <string>

#include "serial_port_io.hpp"

// One line, without its line feed.
std::string explainOpenFailure(const serial_io::OpenFailure& failure);

// The same for a connect to the stand-in entry of an empty port list.
std::string explainNoPortFound();
