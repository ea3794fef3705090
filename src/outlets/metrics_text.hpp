// The metrics page (GET /metrics) in Prometheus' text format: names with the tqr350_ prefix,
// volts and seconds as base units, _total for counters. Values are written from the integers
// they are kept in, so a scrape holds exactly what the instrument said.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "complete_reading.hpp"

struct MetricsSnapshot {
    std::string port;   // the port open now, or the last one open; empty before any
    bool portOpen = false;
    // The last complete reading's values while the port that gave it is open; none otherwise.
    std::optional<std::array<std::int32_t, channelCount>> hundredths;
    std::optional<std::int64_t> lastReadingMilliseconds;  // since the epoch
    std::uint64_t readings = 0;         // complete readings taken
    std::uint64_t unreadableLines = 0;  // lines without a readable value, or too long
    std::uint64_t droppedReadings = 0;  // readings dropped incomplete
    std::optional<std::uint64_t> recordedRows;  // only while --record was asked for
};

// The page, each metric with its HELP and TYPE lines; label values escaped as the format says.
std::string metricsText(const MetricsSnapshot& snapshot);

// The format's content type.
inline constexpr const char* metricsContentType = "text/plain; version=0.0.4; charset=utf-8";
