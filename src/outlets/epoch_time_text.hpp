// A reading's time as the outlets' wire formats want it: whole milliseconds since the epoch,
// and seconds written from them as decimal text, never through a float.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Milliseconds since the epoch of a time (cut toward the past).
std::int64_t epochMilliseconds(std::chrono::system_clock::time_point time);

// Milliseconds as seconds with three decimals: 1765852800123 gives "1765852800.123".
std::string secondsText(std::int64_t milliseconds);
