// The trend chart's memory: one column history for each time window the chart offers, all fed
// with every change of the readout from the connect on. Its size is fixed by the chart's width:
// each keeps a few chart widths, so that a held chart can be scrolled back.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include "readings/column_history.hpp"

struct TrendWindow {
    std::chrono::seconds length;
    const char* label;       // what the glass calls it
    const char* halfLabel;   // the time axis' middle: half the window before now
    const char* startLabel;  // the time axis' left end
};

inline constexpr std::array<TrendWindow, 4> trendWindows{{
    {std::chrono::seconds(10), "10 s", "-5 s", "-10 s"},
    {std::chrono::seconds(60), "1 min", "-30 s", "-60 s"},
    {std::chrono::seconds(600), "10 min", "-5 min", "-10 min"},
    {std::chrono::seconds(3600), "1 h", "-30 min", "-60 min"},
}};

class TrendHistory {
public:
    // Chart widths each window's history keeps.
    static constexpr std::size_t keptScreens = 4;

    // `columns` to a chart width.
    explicit TrendHistory(std::size_t columns);

    void add(ColumnHistory::Clock::time_point at, const ChannelReadout& values);
    void cut();
    // Forgets everything (a new connect).
    void clear();

    const ColumnHistory& of(std::size_t window) const { return windows[window]; }

private:
    std::size_t columns;
    std::array<ColumnHistory, trendWindows.size()> windows;
};
