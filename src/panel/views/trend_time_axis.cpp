/*
 * Writes instants as local clock times or as distances before now, and picks the three places of
 * the time axis to label with them.
 */
#include "panel/views/trend_time_axis.hpp"

#include "readings/local_time_text.hpp"
#include "readings/trend_history.hpp"

std::string clockTimeText(std::chrono::system_clock::time_point when) {
    // Skips the ten characters of the date and the "T", so it depends on that fixed layout.
    return isoLocalTimeText(when).substr(11, 8);  // "2026-12-15T10:04:05.123+01:00"
}

std::string beforeNowText(std::chrono::milliseconds before) {
    // Rounds to the nearest tenth: 2460 ms gives 25, "-2.5 s". Below 50 ms, or for a negative
    // time, the result is "now".
    const long long tenths = (before.count() + 50) / 100;
    if (tenths <= 0) return "now";
    const long long seconds = tenths / 10;
    // Tested before the minutes, so 150.5 s stays "-150.5 s".
    if (tenths % 10 != 0) return "-" + std::to_string(seconds) + "." + std::to_string(tenths % 10) + " s";
    if (seconds < 120) return "-" + std::to_string(seconds) + " s";
    const std::string minutes = "-" + std::to_string(seconds / 60) + " min";
    return seconds % 60 == 0 ? minutes : minutes + " " + std::to_string(seconds % 60) + " s";
}

TimeAxisLabels timeAxisLabels(std::size_t window, int quarters, bool clockTime,
                              std::chrono::system_clock::time_point rightEdge) {
    using std::chrono::milliseconds;
    const milliseconds length = trendWindows[window].length;
    const milliseconds back = length * quarters / 4;
    if (clockTime) {
        // Leaves out the scroll, because rightEdge has to include it already.
        const auto at = [&](milliseconds before) {
            return clockTimeText(rightEdge - std::chrono::duration_cast<std::chrono::system_clock::duration>(before));
        };
        return {at(length), at(length / 2), at(milliseconds(0))};
    }
    // A 60 s window scrolled back one quarter gives 75, 45 and 15 s before now.
    return {beforeNowText(back + length), beforeNowText(back + length / 2), beforeNowText(back)};
}
