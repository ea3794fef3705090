/*
 * Each of the two steps clears the other's text, so the port list and the readout do not show
 * together. The status step also writes the corrected selection back to the shared
 * selectedPortIndex.
 */
#include "frame_steps.hpp"

#include <optional>

#include "channel_readout.hpp"
#include "panel_controls.hpp"
#include "serial_win.hpp"
#include "status_line.hpp"

void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    readoutText.setString("");
    const StatusLine line = buildStatusLine(serial.listPorts(), selectedPortIndex);
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(Serial_win& serial, sf::Text& statusText, sf::Text& readoutText) {
    statusText.setString("");
    const std::optional<std::string> readout = readoutTextFor(serial.readData());
    // Without a new readout the previous text stays up.
    if (readout) readoutText.setString(*readout);
}
