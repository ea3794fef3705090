// What the web view shows, kept from the readings as the glass keeps it: the readout's texts
// ("--.---" for a channel that could not be read), each channel's statistics since the
// connect, its place against its --limit band (HI/LO), the link's state and the trend's
// column history of the last 10 s to 1 h, so that a late viewer sees the past at once. Each
// update returns the JSON event the live page takes. Updated by the thread that reads the
// port, read by the server's threads: one lock guards it all.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "measure/channel_statistics.hpp"
#include "measure/limit_band.hpp"
#include "measure/limit_places.hpp"
#include "readings/complete_reading.hpp"
#include "readings/trend_history.hpp"

class WebViewState {
public:
    using SteadyClock = std::chrono::steady_clock;

    // The trend's columns per window: more than a phone's width shows, few enough to send.
    static constexpr std::size_t trendColumns = 300;

    // portSource: the readings come from a serial port, each read's readings also as channels
    // read (channelsRead, with "--.---" lines); else from a replay or a subscription, complete
    // readings only.
    WebViewState(const ChannelLimits& limits, bool portSource);

    // Each returns the event for the live page ("reading" or "state"), or empty when nothing
    // the page shows changed. now: for the trend's columns.
    std::string takeComplete(const CompleteReading& reading, SteadyClock::time_point now = SteadyClock::now());
    std::string takeChannels(const ChannelReadout& channels, SteadyClock::time_point now = SteadyClock::now());
    std::string portChanged(const std::string& portName);
    // The port was lost or is not there yet, and is waited for.
    std::string portWaited(const std::string& portName);
    // The wait for portName ended without it opening: the link shows closed.
    std::string portWaitEnded(const std::string& portName);

    // GET /api/state: the latest reading, the statistics, the limits, the link.
    std::string stateJson(std::uint64_t viewersDropped) const;
    // GET /api/trend?window=SECONDS: the columns of the window (10, 60, 600 or 3600 s); empty
    // for another window.
    std::string trendJson(long windowSeconds, SteadyClock::time_point now = SteadyClock::now()) const;

    std::uint64_t readingCount() const;

private:
    // The reading shown: the readout's values and, for a complete reading, its time.
    void show(const ChannelReadout& channels, std::optional<std::chrono::system_clock::time_point> completedAt,
              SteadyClock::time_point now);
    std::string readingEvent() const;
    std::string body(const char* type, std::uint64_t viewersDropped) const;
    std::string linkJson() const;

    const bool portSource;
    mutable std::mutex mutex;
    ChannelLimits limits;
    LimitPlaces places;
    std::array<ChannelStatistics, channelCount> statistics;
    TrendHistory trend{trendColumns};
    ChannelReadout shown{};
    std::optional<std::chrono::system_clock::time_point> shownTime;
    std::deque<CompleteReading> completedNotShown;  // a port's complete readings, before their channels
    std::uint64_t events = 0;    // the number of the last event sent
    std::uint64_t readings = 0;  // complete readings taken
    std::string linkName;        // the port or link last opened; empty: none yet
    bool linkOpen = false;
    bool waiting = false;
    bool opened = false;         // a port or link has been open
};
