// The metrics page (GET /metrics) in Prometheus' text format: names with the tqr350_ prefix,
// volts and seconds as base units, _total for counters. Values are written from the integers
// they are kept in, so a scrape holds exactly what the instrument said.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "readings/complete_reading.hpp"

// The MQTT publisher's link, while publishing.
struct MqttLinkState {
    bool connected = false;
    std::uint64_t queued = 0;   // readings waiting to be sent or to be acknowledged
    std::uint64_t dropped = 0;  // readings dropped since the start: the queue was full
};

// A channel with a --limit band: where it stands against it ("within", "above", "below"; coming
// back takes the dead band, as for the limit lines) and how many readings lay outside it.
struct ChannelLimitState {
    std::string place = "within";
    std::uint64_t outsideReadings = 0;
};

struct MetricsSnapshot {
    std::string port;   // the port open now, or the last one open; empty before any
    bool portOpen = false;
    // Each channel's last good value while the port that gave it is open; none while the
    // channel's line cannot be read, or before a value came.
    ChannelReadout channels{};
    std::optional<std::int64_t> lastReadingMilliseconds;  // since the epoch
    std::uint64_t readings = 0;         // complete readings taken
    std::uint64_t unreadableLines = 0;  // lines without a readable value, or too long
    std::uint64_t droppedReadings = 0;  // readings dropped incomplete
    std::optional<std::uint64_t> recordedRows;  // only while --record was asked for
    std::optional<MqttLinkState> mqtt;          // only while --publish was asked for
    std::array<std::optional<ChannelLimitState>, channelCount> limits{};  // none: no band
};

// The page, each metric with its HELP and TYPE lines; label values escaped as the format says.
std::string metricsText(const MetricsSnapshot& snapshot);

// The format's content type.
inline constexpr const char* metricsContentType = "text/plain; version=0.0.4; charset=utf-8";
