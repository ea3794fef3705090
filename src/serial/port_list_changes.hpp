// What a new port list means: the console lines that tell the user, and where the selection
// goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/port_types.hpp"

// The console lines (without line ends) for a list of ports that replaced another, both
// without the stand-in entry: "Port removed: " + name for each port that went, in the old
// order, then "No serial port in Vector." when none is left, then "Port added: " +
// description for each port that came, in the new order. Device text is escaped for the
// terminal. A port whose description changed went and came. Same lists give no line.
std::vector<std::string> portListChangeLines(const PortList& before, const PortList& after);

// The selection in a new list (as shown, never empty): on the entry named selectedName
// nearest to the old index while that name is listed, otherwise on the old index; then kept
// within the list and within 0..highestIndex, the entries a press can reach.
std::int32_t selectionAfterListChange(const PortList& after, const std::string& selectedName,
                                      std::int32_t selectedIndex, std::int32_t highestIndex);
