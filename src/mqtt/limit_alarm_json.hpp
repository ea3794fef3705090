// One limit change as the JSON object published to PREFIX/alarms.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// {"time":"2026-12-15T10:04:05.123+01:00","channel":"C1","state":"above","value":2.13,
//  "band":{"low":-1.50,"high":2.00}}: the time as the readings' JSON writes it, the channel
// (index 0 is C1), its new place ("above", "below" or "within"), the value that put it there
// in volts with two decimals, and the band, an open end null.
std::string limitAlarmJson(std::chrono::system_clock::time_point when, std::size_t channel, const std::string& state,
                           std::int32_t hundredths, std::optional<std::int32_t> low, std::optional<std::int32_t> high);
