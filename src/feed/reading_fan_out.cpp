/*
 * Hands each read to the outlets, the glass and the measures, and passes port news on to the
 * outlets. A close that comes during a hold is only noted in closeDue, and is told on release or
 * just before the next port opens. Outlets are owned here; whether one of them lost readings is
 * remembered after it is gone.
 */
#include "feed/reading_fan_out.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "measure/limit_watch.hpp"

ReadingFanOut::ReadingFanOut(const ChannelLimits& limits, std::ostream& console) : measured(limits, console) {
    // Runs inside measured.takeRead, which hand() calls last, so an outlet has the reading before
    // the limit change it caused. The capture of this relies on the object never being copied.
    measured.setLimitListener([this](const LimitChange& change) {
        for (const auto& outlet : outlets) outlet->limitChanged(change);
    });
}

ReadingFanOut::~ReadingFanOut() { stop(); }

void ReadingFanOut::add(std::unique_ptr<ReadingOutlet> outlet) {
    if (!openPort.empty()) outlet->portChanged(openPort);
    outlets.push_back(std::move(outlet));
}

void ReadingFanOut::remove(const ReadingOutlet* outlet) {
    const auto found = std::find_if(outlets.begin(), outlets.end(),
                                    [outlet](const std::unique_ptr<ReadingOutlet>& held) { return held.get() == outlet; });
    if (found == outlets.end()) return;
    (*found)->stop();
    // Asked after stop(), which may still deliver, and before the erase, which destroys the
    // outlet; stop() reports the loss at the end.
    if (!(*found)->deliveredAll()) lostReadings = true;
    outlets.erase(found);
}

void ReadingFanOut::followOnGlass(ReadWatcher views) { glass = std::move(views); }

void ReadingFanOut::takePortRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& portName) {
    hand(read, taken, portName, true);
}

void ReadingFanOut::takeLinkRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& linkName) {
    hand(read, taken, linkName, false);
}

void ReadingFanOut::hand(const ReadResult& read, const ReadingsOfRead& taken, const std::string& linkName,
                         bool channelsRead) {
    for (const CompleteReading& reading : taken.readings)
        for (const auto& outlet : outlets) outlet->take(reading);
    if (glass) glass(read, taken);
    if (channelsRead)
        for (const ChannelReadout& reading : taken.finished)
            for (const auto& outlet : outlets) outlet->channelsRead(reading);
    measured.takeRead(read, taken, linkName);
}

void ReadingFanOut::portChanged(const std::string& portName) {
    if (portName.empty() && closeHeld) {
        closeDue = true;
        return;
    }
    // Closed and reopened during one hold, the outlets hear "" and then the new name, never two
    // opens in a row.
    if (closeDue) tellPort("");
    closeDue = false;
    tellPort(portName);
}

void ReadingFanOut::holdPortClose() { closeHeld = true; }

void ReadingFanOut::releasePortClose() {
    closeHeld = false;
    if (closeDue) tellPort("");
    closeDue = false;
}

void ReadingFanOut::tellPort(const std::string& portName) {
    // Kept so that add() can tell a later outlet which port is open.
    openPort = portName;
    for (const auto& outlet : outlets) outlet->portChanged(portName);
}

void ReadingFanOut::portWaited(const std::string& portName) {
    for (const auto& outlet : outlets) outlet->portWaited(portName);
}

void ReadingFanOut::portWaitEnded(const std::string& portName) {
    for (const auto& outlet : outlets) outlet->portWaitEnded(portName);
}

void ReadingFanOut::portClosed(const std::string& portName) { measured.portClosed(portName); }

// The smallest room among the outlets counts. With none it stays at the largest size_t, so nothing
// holds the caller back; with three, the wait can reach three times longest.
std::size_t ReadingFanOut::waitForRoom(std::chrono::milliseconds longest) {
    std::size_t room = std::numeric_limits<std::size_t>::max();
    for (const auto& outlet : outlets) room = std::min(room, outlet->waitForRoom(longest));
    return room;
}

bool ReadingFanOut::stop() {
    for (const auto& outlet : outlets) {
        outlet->stop();
        if (!outlet->deliveredAll()) lostReadings = true;
    }
    // With the list empty, a second call, such as the destructor's, stops nothing again and
    // returns the same answer.
    outlets.clear();
    return !lostReadings;
}
