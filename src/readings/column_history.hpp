// The history of the four channels as a chart draws it: for each pixel column of a time window,
// each channel's lowest, highest, first and last value that fell into it. Memory and drawing
// cost depend on the number of columns only, never on how many readings came.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "readings/complete_reading.hpp"

// What one channel's values in one column were, in hundredths of a volt.
struct ColumnSpan {
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    // The line comes from the channel's previous value: no cut came between them and they are
    // in neighbouring columns or close in time.
    bool joinsPrevious = false;
};

struct HistoryColumn {
    std::array<std::optional<ColumnSpan>, channelCount> channels;
};

class ColumnHistory {
public:
    using Clock = std::chrono::steady_clock;

    // Two values further apart than this are not joined by a line unless their columns touch:
    // an instrument that sends nothing for longer has a gap, one at 1 reading a second none.
    static constexpr std::chrono::seconds joinLimit{2};

    // `columns` columns that together span `window` (at least one column of a microsecond).
    ColumnHistory(std::size_t columns, Clock::duration window);

    // Takes what the readout shows at `at`: each channel's value goes into the column of `at`;
    // a channel without a value cuts that channel's line. Times before the newest taken count
    // as the newest.
    void add(Clock::time_point at, const ChannelReadout& values);
    // Cuts every channel's line (a lost port: nothing came while it was away).
    void cut();

    // The column that holds `at`, numbered from the clock's epoch.
    std::int64_t columnOf(Clock::time_point at) const;
    // The column numbered `number`, or null when nothing fell into it or it has left the window.
    const HistoryColumn* column(std::int64_t number) const;
    std::size_t columnCount() const { return cells.size(); }
    Clock::duration columnLength() const { return length; }
    Clock::duration window() const { return length * static_cast<Clock::rep>(cells.size()); }
    // Changes with every add and cut: what a chart of it shows may have changed.
    std::uint64_t version() const { return changes; }
    // The newest column that anything fell into; -1 before the first add.
    std::int64_t newestColumn() const { return newest; }

private:
    Clock::duration length;
    std::vector<HistoryColumn> cells;
    std::vector<std::int64_t> cellNumbers;  // which column each cell holds; -1: none yet
    std::int64_t newest = -1;
    std::array<std::optional<std::int64_t>, channelCount> lastValueColumn{};
    std::array<bool, channelCount> cutSinceLast{};
    std::uint64_t changes = 0;
};
