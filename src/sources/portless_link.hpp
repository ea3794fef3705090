// The link of a source without a port (a replay, a subscription), handed on as the serial
// port's reads are: each reading as a read that finished it, the first since open() as a
// connection's first. So the outlets, the glass's views (the trend, REL, HOLD, HI/LO) and the
// measures (the statistics, the limits) take its readings as they take a port's, in the same
// order. Belongs to the frame loop's thread.
#pragma once

#include "readings/complete_reading.hpp"
#include "readings/portless_outputs.hpp"
#include "readings/read_watcher.hpp"

class PortlessLink {
public:
    explicit PortlessLink(PortlessOutputs outputs);

    // A new connection: the outlets hear of the link, the next reading starts its statistics.
    // Closes the one open first.
    void open();
    // One reading: to the outlets, then as a read to the glass's views (glassFollow) and the
    // measures. A reading while closed opens the link first.
    void take(const CompleteReading& reading, const ReadWatcher& glassFollow);
    // The connection ends (the outlets hear of it, the statistics lines are printed); nothing
    // when none is open.
    void close();

    bool isOpen() const { return opened; }

private:
    PortlessOutputs outputs;
    bool opened = false;
    bool firstRead = false;
};
