#include "sources/portless_link.hpp"

#include <utility>

#include "feed/reading_fan_out.hpp"
#include "readings/reading_assembler.hpp"
#include "serial/port_types.hpp"

PortlessLink::PortlessLink(std::string name, ReadingFanOut& readingFanOut)
    : linkName(std::move(name)), fanOut(readingFanOut) {}

void PortlessLink::open() {
    close();
    opened = true;
    firstRead = true;
    fanOut.portChanged(linkName);
}

void PortlessLink::take(const CompleteReading& reading) {
    if (!opened) open();
    // A read without bytes: the lines view has no instrument's lines to show.
    ReadResult read;
    read.firstSinceConnect = firstRead;
    firstRead = false;
    ReadingsOfRead taken;
    taken.readout = ChannelReadout{reading.hundredths[0], reading.hundredths[1], reading.hundredths[2],
                                   reading.hundredths[3]};
    taken.finished.push_back(*taken.readout);
    taken.readings.push_back(reading);
    fanOut.takeLinkRead(read, taken, linkName);
}

void PortlessLink::close() {
    if (!opened) return;
    opened = false;
    // In a port's order: the outlets hear of the close before the statistics are printed.
    fanOut.portChanged("");
    fanOut.portClosed(linkName);
}
