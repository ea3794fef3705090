/*
 * Looks the ports up once and prints them; a null result means the lookup failed, while an empty
 * list goes on to the placeholder line and status 0.
 */
#include "app/port_list_command.hpp"

#include <iostream>

#include "text/console_text.hpp"
#include "serial/port_listing.hpp"
#include "panel/status_line.hpp"

int printPortList(const serial_io::PortLocations& locations) {
    const auto found = discoverPortList(locations);
    if (!found) {
        std::cerr << "Error: Cannot list the serial ports" << std::endl;
        return 1;
    }
    for (const auto& [name, description] : portListOrPlaceholder(*found))
        std::cout << consoleSafe(portEntryLine(name, description)) << '\n';
    std::cout << std::flush;
    return 0;
}
