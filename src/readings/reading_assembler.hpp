// Readings from the reads of an open port: whole lines joined across reads, each tagged
// line's value on its own channel, and a reading handed on once all four channels have come.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "readings/complete_reading.hpp"
#include "text/console_flood_limit.hpp"
#include "readings/line_joiner.hpp"
#include "serial/port_types.hpp"

// What one read brought.
struct ReadingsOfRead {
    // Every reading the read completed with four good values, in the order they came.
    std::vector<CompleteReading> readings;
    // Every reading the read finished, in order, each channel with its value or none (its line
    // could not be read): what is measured channel by channel, which counts the good channels
    // of a reading that has a bad one.
    std::vector<ChannelReadout> finished;
    // What the readout shows after the read, when the read changed it.
    std::optional<ChannelReadout> readout;
};

// Lines tagged "A " to "D " or "C1" to "C4" go to their channel. The instrument sends a
// reading's lines in channel order, so a reading is complete once its D line comes after A, B
// and C, and is handed on then; a channel that comes again, or before one already come, starts
// a new reading: the unfinished one is dropped with one console line (without one before the
// first reading since the connect, which may begin inside a reading). A channel whose line holds
// no readable number counts as come, shows "--.---" at once, and keeps its reading out of the
// complete ones. Lines of other tags count as they always have: four values among the lines
// that one read finishes make a reading, the first value C1. A read without bytes (the
// instrument is silent) shows "--.---" on every channel.
class ReadingAssembler {
public:
    // Takes the bytes of one read. The first read since a connect forgets what came before it,
    // and when it may begin inside a line, drops its first line unless that begins with a
    // channel's tag (then it is whole, and its reading too). Readings are stamped with now.
    // Prints the error lines of unreadable, too long and dropped lines or readings.
    ReadingsOfRead feed(const ReadResult& read,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // The bytes of an unfinished line kept for the next read (never more than a line's limit).
    std::size_t heldLineBytes() const { return lines.heldBytes(); }

private:
    // Values of untagged lines finished by one read.
    struct UntaggedValues {
        std::array<std::int32_t, channelCount> values{};
        std::size_t count = 0;
    };

    void startConnection(bool beginsInsideLine);
    bool takeLine(const LineJoiner::Line& line, UntaggedValues& untagged, ReadingsOfRead& result,
                  std::chrono::system_clock::time_point now);
    bool takeChannelValue(int channel, std::optional<std::int32_t> value, ReadingsOfRead& result,
                          std::chrono::system_clock::time_point now);
    void dropUnfinishedReading();
    void forgetUnfinishedReading();

    LineJoiner lines;
    std::array<bool, channelCount> come{};  // the channels come since the last reading
    int lastCome = -1;                      // the highest of them, -1 for none
    bool completedSinceConnect = false;
    ChannelReadout values{};                // their values (none: unreadable)
    ChannelReadout shown{};                 // what the readout shows now
};

// The rate limit of the lines about dropped readings, shared by all reads of the run.
ConsoleFloodLimit& droppedReadingReports();

// Prints what the rate limits of the readings' error lines hold back (the port is closed, or
// the program ends).
void reportAllHeldBackReadingErrors();
