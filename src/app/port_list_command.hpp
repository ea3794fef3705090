// --list: the ports present, printed one a line as the status line shows them.
#pragma once

#include "serial/serial_port_io.hpp"

// Prints "name : description" for each port (the stand-in entry when there is none), with
// device text escaped for the terminal. Returns the exit status: 0, or 1 with an error line
// when the platform cannot list its ports.
int printPortList(const serial_io::PortLocations& locations);
