// The trend's time axis: the labels under the chart, as times before now ("-5 s", "now") or
// as clock times of the local zone ("14:32:10"), for a chart that may be scrolled back.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

struct TimeAxisLabels {
    std::string left;
    std::string middle;
    std::string right;
};

// The labels of window `window` (trendWindows) scrolled back by `quarters` quarters of it.
// With `clockTime` they are the clock times of the three places, the right edge at `rightEdge`.
TimeAxisLabels timeAxisLabels(std::size_t window, int quarters, bool clockTime,
                              std::chrono::system_clock::time_point rightEdge);

// "14:32:10": the local clock time of an instant.
std::string clockTimeText(std::chrono::system_clock::time_point when);

// "now", "-5 s", "-2.5 s", "-90 s", "-2 min 30 s", "-10 min": a time before now, to tenths of a
// second.
std::string beforeNowText(std::chrono::milliseconds before);
