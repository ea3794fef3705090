#include "sources/portless_link.hpp"

#include <utility>

#include "serial/port_types.hpp"
#include "readings/reading_assembler.hpp"

PortlessLink::PortlessLink(PortlessOutputs linkOutputs) : outputs(std::move(linkOutputs)) {}

void PortlessLink::open() {
    close();
    opened = true;
    firstRead = true;
    if (outputs.linkChanged) outputs.linkChanged(outputs.linkName);
}

void PortlessLink::take(const CompleteReading& reading, const ReadWatcher& glassFollow) {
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
    if (outputs.taker) outputs.taker(reading);
    if (glassFollow) glassFollow(read, taken);
    if (outputs.watcher) outputs.watcher(read, taken);
}

void PortlessLink::close() {
    if (!opened) return;
    opened = false;
    if (outputs.linkChanged) outputs.linkChanged("");
}
