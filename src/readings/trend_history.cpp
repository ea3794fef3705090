#include "readings/trend_history.hpp"

namespace {

// A window's history: its columns as long as the chart's, kept for several chart widths.
ColumnHistory kept(std::size_t columns, std::size_t window) {
    return ColumnHistory(columns * TrendHistory::keptScreens, trendWindows[window].length * TrendHistory::keptScreens);
}

}  // namespace

TrendHistory::TrendHistory(std::size_t columns)
    : columns(columns),
      windows{kept(columns, 0), kept(columns, 1), kept(columns, 2), kept(columns, 3)} {}

void TrendHistory::add(ColumnHistory::Clock::time_point at, const ChannelReadout& values) {
    for (ColumnHistory& window : windows) window.add(at, values);
}

void TrendHistory::cut() {
    for (ColumnHistory& window : windows) window.cut();
}

// Replaces all windows with new ones of the same column count.
void TrendHistory::clear() { *this = TrendHistory(columns); }
