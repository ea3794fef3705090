/*
 * Builds the port list from the platform's descriptions and supplies or recognises the single
 * entry that stands for an empty list.
 */
#include "serial/port_listing.hpp"

#include <string>
#include <utility>
#include <vector>

#include "serial/port_description.hpp"

std::optional<PortList> discoverPortList(const serial_io::PortLocations& locations) {
    std::vector<std::string> descriptions;
    // A failed listing must stay distinct from an empty list, which would mean that every port
    // went.
    if (!serial_io::listPortDescriptions(locations, descriptions)) return std::nullopt;
    PortList ports;
    for (auto& text : descriptions) {
        // The name is a string of its own, so the text can be moved too; descriptions without a
        // name are dropped.
        if (auto name = portNameInDescription(text)) ports.emplace_back(std::move(*name), std::move(text));
    }
    return ports;
}

PortList portListOrPlaceholder(PortList ports) {
    if (ports.empty()) ports.emplace_back(placeholderPortName, placeholderPortDescription);
    return ports;
}

bool isPlaceholderList(const PortList& ports) {
    return ports.size() == 1 && ports.front().first == placeholderPortName &&
           ports.front().second == placeholderPortDescription;
}
