#include "readings/trend_history.hpp"

TrendHistory::TrendHistory(std::size_t columns)
    : columns(columns),
      windows{ColumnHistory(columns, trendWindows[0].length), ColumnHistory(columns, trendWindows[1].length),
              ColumnHistory(columns, trendWindows[2].length), ColumnHistory(columns, trendWindows[3].length)} {}

void TrendHistory::add(ColumnHistory::Clock::time_point at, const ChannelReadout& values) {
    for (ColumnHistory& window : windows) window.add(at, values);
}

void TrendHistory::cut() {
    for (ColumnHistory& window : windows) window.cut();
}

void TrendHistory::clear() { *this = TrendHistory(columns); }
