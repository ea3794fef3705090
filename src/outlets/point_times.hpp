// The times the database gets for a port's readings. Several readings completed by one read of
// the port share their time, and a database keeps one point per series and time: written in
// milliseconds, all but the last of them would be lost. So points go in microseconds, the k-th
// reading of a millisecond at that millisecond plus k microseconds: every point keeps its own
// reading's millisecond, none replaces another, and their order is the readings' order.
#pragma once

#include <cstdint>
#include <limits>

class PointTimes {
public:
    // The time in microseconds since the epoch for the next reading, whose own time is
    // milliseconds. After a thousand readings in one millisecond (more than a port can bring)
    // the next ones spill into the following microseconds rather than overwrite; after a step
    // of the clock back, times start again from the reading's own.
    std::int64_t next(std::int64_t milliseconds);

private:
    std::int64_t lastMilliseconds = std::numeric_limits<std::int64_t>::min();
    std::int64_t lastMicroseconds = std::numeric_limits<std::int64_t>::min();
};
