// One reading as the JSON object published to PREFIX/readings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// {"time":"2026-12-15T10:04:05.123+01:00","C1":1.50,"C2":2.25,"C3":-0.50,"C4":10.00,"seq":1}:
// the time and the values exactly as the recording's CSV row writes them (local time with
// milliseconds and offset; volts with two decimals), one "Cn" member per value, then the
// reading's number in the run (1 for the first).
std::string readingJson(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when,
                        std::uint64_t sequence);
