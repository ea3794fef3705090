// The status line: the ports found at start and the one a connect will use.
#pragma once

#include <cstdint>
#include <string>

#include "port_types.hpp"

struct StatusLine {
    std::int32_t selectedIndex = 0;  // the selection, kept inside the list
    std::string selectedPortName;    // the name a connect will use
    std::string text;                // what the status line shows
};

// The selection clamped to the list (to its last entry when beyond it, then to 0), one line
// "name : description\r\n" per port, an empty line and "Connect to: " + the selected name.
StatusLine buildStatusLine(const PortList& ports, std::int32_t selectedIndex);
