// One row of a recording made with --record, read back: "2026-12-15T10:04:05.123+01:00,1.50,
// 2.25,-0.50,10.00". Strict, so that a replay recorded again gives the same rows.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "readings/complete_reading.hpp"

struct RowOutcome {
    enum class Kind { reading, ownHeader, malformed };
    Kind kind = Kind::malformed;
    CompleteReading reading;  // for a reading
    std::string problem;      // for a malformed row: what is wrong, console-safe
};

// A line of a recording without its line feed (a carriage return before it is allowed): a
// reading, our own header again (two recordings joined), or a malformed row.
RowOutcome readRecordingRow(std::string_view line);
