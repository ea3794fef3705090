/*
 * Moves the open port's finished reads through the assembler into the fan-out, and has the keeper
 * connect the port or wait for it. Each batch is taken while the fan-out holds back a close, since
 * taking the reads may itself close a lost port. The watcher exists only between start() and
 * end().
 */
#include "feed/port_feed.hpp"

#include <utility>

#include "feed/reading_fan_out.hpp"
#include "serial/port_watcher.hpp"
#include "serial/serial_win.hpp"

PortFeed::PortFeed(Serial_win& serialLink, ReadingFanOut& readingFanOut)
    : serial(serialLink), fanOut(readingFanOut), portKeeper(serialLink) {
    // Every wait's start and end reach the outlets, the keys' DISCONNECT during a wait too.
    portKeeper.setWaitNotice([&readingFanOut](const std::string& portName, bool waiting) {
        if (waiting) readingFanOut.portWaited(portName);
        else readingFanOut.portWaitEnded(portName);
    });
}

PortFeed::~PortFeed() = default;

void PortFeed::start(const std::string& startPort, std::function<void()> wake) {
    watcher = std::make_unique<PortWatcher>(serial.portLocations(), PortWatcher::defaultPeriod, std::move(wake));
    if (!startPort.empty()) portKeeper.connectOrWait(startPort);
}

// The null test comes first: without a watcher there is no list to follow, and the answer is
// false.
bool PortFeed::followPortList() { return watcher && portKeeper.followPortList(*watcher); }

std::optional<ChannelReadout> PortFeed::handOutFinishedReads() {
    fanOut.holdPortClose();
    std::optional<ChannelReadout> shown = handOut(serial.takeFinishedReads());
    fanOut.releasePortClose();
    return shown;
}

std::optional<ChannelReadout> PortFeed::handOutFinishedReadsWithin(std::chrono::milliseconds span) {
    fanOut.holdPortClose();
    std::optional<ChannelReadout> shown = handOut(serial.waitForFinishedReads(span));
    fanOut.releasePortClose();
    return shown;
}

// A read that leaves the readout alone does not clear an earlier one: of three reads where only
// the first two give a readout, the second's is returned.
std::optional<ChannelReadout> PortFeed::handOut(const std::vector<ReadResult>& reads) {
    std::optional<ChannelReadout> shown;
    for (const ReadResult& read : reads)
        if (auto readout = take(read)) shown = std::move(readout);
    return shown;
}

std::optional<ChannelReadout> PortFeed::take(const ReadResult& read) {
    const ReadingsOfRead taken = assembler.feed(read);
    fanOut.takePortRead(read, taken, serial.lastPortName());
    // Comes after takePortRead, so the readings that arrived with the loss go out first. The hold
    // is over from here on, and the caller's own release then finds no close due.
    if (read.outcome == serial_io::ReadOutcome::portLost) {
        fanOut.releasePortClose();  // the outlets hear of the close before the wait for the port
        portKeeper.portLost();
    }
    return taken.readout;
}

void PortFeed::end() { watcher.reset(); }

void tellFanOutOfPorts(Serial_win& serial, ReadingFanOut& fanOut) {
    serial.setPortNotice([&fanOut](const std::string& portName) { fanOut.portChanged(portName); });
    serial.setCloseNotice([&fanOut](const std::string& portName) { fanOut.portClosed(portName); });
}
