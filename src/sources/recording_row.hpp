// One row of a recording made with --record, read back: "2026-12-15T10:04:05.123+01:00,1.50,
// 2.25,-0.50,10.00". Strict, so that a replay recorded again gives the same rows.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "readings/complete_reading.hpp"

// The instant of a time stamp written by the recorder: "YYYY-MM-DDTHH:MM:SS.mmm" then the
// offset "+HH:MM" or "-HH:MM", in the years 1970 to 2200. Empty for any other text or a
// date or time that cannot be.
std::optional<std::chrono::system_clock::time_point> instantOfTimeText(std::string_view text);

// Hundredths of a value written with exactly two decimals ("-0.50", "10.00"); empty for any
// other text or one beyond the range of std::int32_t.
std::optional<std::int32_t> hundredthsOfVolts(std::string_view text);

struct RowOutcome {
    enum class Kind { reading, ownHeader, malformed };
    Kind kind = Kind::malformed;
    CompleteReading reading;  // for a reading
    std::string problem;      // for a malformed row: what is wrong, console-safe
};

// A line of a recording without its line feed (a carriage return before it is allowed): a
// reading, our own header again (two recordings joined), or a malformed row.
RowOutcome readRecordingRow(std::string_view line);
