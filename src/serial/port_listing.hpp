// The port list as the platform gives it now, and the stand-in entry of an empty list.
#pragma once

#include <optional>

#include "serial/port_types.hpp"
#include "serial/serial_port_io.hpp"

// The stand-in entry that an empty list shows; a real port's description always carries its
// name in parentheses, so no real entry looks like it.
inline constexpr const char* placeholderPortName = "-";
inline constexpr const char* placeholderPortDescription = "No Serial port available";

// The ports present now, in the platform's order, each with the name its description
// carries; nothing when the platform cannot list its ports at all. Opens no port, prints
// nothing, and may run on any thread.
std::optional<PortList> discoverPortList(const serial_io::PortLocations& locations);

// The list as the panel shows it: the ports, or the stand-in entry alone when there is none.
PortList portListOrPlaceholder(PortList ports);

// True for the list that holds only the stand-in entry.
bool isPlaceholderList(const PortList& ports);
