/*
 * Makes microsecond stamps from milliseconds, keeping repeats apart: 5, 5, 5 gives 5000, 5001,
 * 5002.
 */
#include "outlets/point_times.hpp"

std::int64_t PointTimes::next(std::int64_t milliseconds) {
    std::int64_t microseconds = milliseconds * 1000;
    // A millisecond value below the last one skips this, so a clock set back is followed.
    if (milliseconds >= lastMilliseconds && microseconds <= lastMicroseconds) microseconds = lastMicroseconds + 1;
    lastMilliseconds = milliseconds;
    lastMicroseconds = microseconds;
    return microseconds;
}
