// The link of a source without a port (a replay, a subscription), handed on as the serial
// port's reads are: each reading as a read that finished it, the first since open() as a
// connection's first. So the outlets, the glass's views (the trend, REL, HOLD, HI/LO) and the
// measures (the statistics, the limits) take its readings through the fan-out as they take a
// port's, in the same order. Belongs to the frame loop's thread.
#pragma once

#include <string>

#include "readings/complete_reading.hpp"

class ReadingFanOut;

class PortlessLink {
public:
    // linkName: the port's name for the outlets and the statistics lines.
    PortlessLink(std::string linkName, ReadingFanOut& fanOut);

    // A new connection: the outlets hear of the link, the next reading starts its statistics.
    // Closes the one open first.
    void open();
    // One reading, as a read of its own. A reading while closed opens the link first.
    void take(const CompleteReading& reading);
    // The connection ends (the outlets hear of it, the statistics lines are printed); nothing
    // when none is open.
    void close();

    bool isOpen() const { return opened; }

private:
    std::string linkName;
    ReadingFanOut& fanOut;
    bool opened = false;
    bool firstRead = false;
};
