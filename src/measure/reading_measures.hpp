// What is measured of the readings of the open port, channel by channel: the statistics of
// the connection, printed when its port closes; the statistics kept for the glass, since the
// connect or a reset, which a lost port that comes back keeps; and the limits. A channel
// whose value could not be read is left out of a reading; the other three count.
#pragma once

#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "measure/channel_statistics.hpp"
#include "measure/limit_watch.hpp"
#include "serial/port_types.hpp"
#include "readings/reading_assembler.hpp"

using ChannelStatisticsSet = std::array<ChannelStatistics, channelCount>;
// For each channel outside its band, since when (the read that took it out); none while within.
using OutsideSince = std::array<std::optional<std::chrono::system_clock::time_point>, channelCount>;

// Belongs to the thread that reads the port.
class ReadingMeasures {
public:
    using Clock = std::chrono::system_clock;

    explicit ReadingMeasures(const ChannelLimits& limits = {}, std::ostream& console = std::cout);

    // Takes what one read of the port portName brought. The first read since a connect starts
    // the connection's statistics, and the kept ones too unless it reopens the port lost last.
    // A read that found the port lost ends the connection after the readings before it.
    void takeRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& portName,
                  Clock::time_point now = Clock::now());

    // The port was closed (DISCONNECT, LINK, the end of the program): one line for each channel
    // with a value gives the connection's statistics. Nothing when no connection is measured.
    void portClosed(const std::string& portName);

    // The kept statistics start afresh now.
    void reset(Clock::time_point now = Clock::now());

    const ChannelStatisticsSet& kept() const { return keptStatistics; }
    // Since when the kept statistics count (the connect or the reset).
    Clock::time_point keptSince() const { return keptStart; }
    const ChannelLimits& limits() const { return limitWatch.limits(); }
    // Bands chosen while the port is read (the setup view); they apply from the next reading.
    void setLimits(const ChannelLimits& limits) { limitWatch.setLimits(limits); }
    // Which channels are outside their bands (as the limit lines say), and since when.
    const OutsideSince& outsideSince() const { return outside; }
    // Told of each channel leaving or re-entering its band, as the console line is printed.
    void setLimitListener(LimitWatch::Listener changes) { limitWatch.setListener(std::move(changes)); }

private:
    void startConnection(const std::string& portName, Clock::time_point now);
    void endConnection(const std::string& portName, bool lost);

    std::ostream& console;
    LimitWatch limitWatch;
    ChannelStatisticsSet connection;
    ChannelStatisticsSet keptStatistics;
    Clock::time_point keptStart{};
    OutsideSince outside{};
    bool measuring = false;  // a connection's reads are being measured
    std::string lostPort;    // the port whose loss ended the last connection; empty: none
};
