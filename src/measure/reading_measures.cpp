/*
 * Passes each readable value through the limit watch, then adds it to two sets of statistics: one
 * is printed and cleared when the connection ends, the other can outlive it. The measuring flag
 * pairs starts with ends, and lostPort decides whether the next start continues the kept set.
 */
#include "measure/reading_measures.hpp"

#include "measure/statistics_text.hpp"

ReadingMeasures::ReadingMeasures(const ChannelLimits& limits, std::ostream& console)
    : console(console), limitWatch(limits, console) {}

void ReadingMeasures::takeRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& portName,
                               Clock::time_point now) {
    limitWatch.reportHeldBack();
    // Must come before the loop, or this read's values would count towards the previous
    // connection.
    if (read.firstSinceConnect) startConnection(portName, now);
    for (const ChannelReadout& reading : taken.finished) {
        for (std::size_t channel = 0; channel < channelCount; ++channel) {
            if (!reading[channel]) continue;  // unreadable: this channel leaves the reading out
            const bool outside = limitWatch.check(channel, *reading[channel]);
            connection[channel].add(*reading[channel], outside);
            keptStatistics[channel].add(*reading[channel], outside);
            const bool out = limitWatch.placeOf(channel) != BandPlace::within;
            // The time is set only when none is held, so later values outside the band don't move
            // it.
            if (!out) this->outside[channel].reset();
            else if (!this->outside[channel]) this->outside[channel] = now;
        }
    }
    if (read.outcome == serial_io::ReadOutcome::portLost) endConnection(portName, true);
}

void ReadingMeasures::portClosed(const std::string& portName) { endConnection(portName, false); }

void ReadingMeasures::reset(Clock::time_point now) {
    for (ChannelStatistics& statistics : keptStatistics) statistics.reset();
    keptStart = now;
}

void ReadingMeasures::startConnection(const std::string& portName, Clock::time_point now) {
    if (measuring) endConnection(portName, false);  // a close this object was not told of
    // Losing ttyUSB0 and then reading ttyUSB0 again keeps the statistics; another port, or an
    // ordinary close in between, resets them.
    if (lostPort.empty() || lostPort != portName) reset(now);
    lostPort.clear();
    measuring = true;
}

void ReadingMeasures::endConnection(const std::string& portName, bool lost) {
    limitWatch.reportAllHeldBack();
    // A close that follows a loss stops here, so nothing is printed twice and lostPort keeps its
    // name for a reopening.
    if (!measuring) return;
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const std::string line = statisticsLine(portName, channel, connection[channel]);
        if (!line.empty()) console << line << "\n";
        connection[channel].reset();
    }
    console << std::flush;
    measuring = false;
    lostPort = lost ? portName : "";
}
