// The statistics: for each channel the count, minimum, maximum, mean, sample standard
// deviation and peak to peak since the connect or the last reset (Z), with how long that is,
// the readings outside the channel's limit band and whether it is outside now, for how long;
// a table with the channels across.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <array>
#include <string>
#include <vector>
#include <chrono>
#include <functional>
#include <optional>

#include "panel/views/glass_view.hpp"
#include "measure/reading_measures.hpp"

struct StatisticsRow;

class StatisticsView : public GlassView {
public:
    using Clock = ReadingMeasures::Clock;

    // Measures and font stay owned by the caller; the view only reads the kept statistics.
    StatisticsView(const ReadingMeasures& measures, const sf::Font& font,
                   std::function<Clock::time_point()> clock = &Clock::now);

    // HOLD: the table stays as it is now until released.
    void hold(bool on);
    std::uint64_t pictureStamp() const override;
    // The table as drawn now (held or live), the limit state's row last: what E saves.
    std::vector<StatisticsRow> shownTable() const;
    // The span since the last reset counts up second by second, unless held.
    std::optional<std::chrono::steady_clock::duration> untilChange() const override;

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;
    // The live table's span since the last reset; none while held or before the first.
    std::optional<Clock::duration> shownSpan() const;

    const ReadingMeasures& measures;
    const sf::Font& font;
    std::function<Clock::time_point()> clock;
    bool held = false;
    ChannelStatisticsSet heldStatistics;
    Clock::duration heldSpan{};
    OutsideSince heldOutside{};
    Clock::time_point heldAt{};
};

// The table's text as the view draws it: rows N, MIN, MAX, AVG, SD, PK-PK, and OUT when a
// channel has a band; a cell per channel, "-" while it has no value.
struct StatisticsRow {
    std::string label;
    std::array<std::string, channelCount> cells;
};
std::vector<StatisticsRow> statisticsTable(const ChannelStatisticsSet& shown, const ChannelLimits& limits);

// The row NOW when a channel has a band: "in", or "out 12 s" for how long it has been outside;
// "-" for a channel without a band. None without any band.
std::optional<StatisticsRow> limitStateRow(const ChannelLimits& limits, const OutsideSince& since,
                                           std::chrono::system_clock::time_point now);

// How long a channel has been outside: "12 s", "4 min 05 s", "2 h 03 min".
std::string outsideForText(std::chrono::system_clock::duration span);

// How long the statistics have counted: "0:00:07", "27:13:02".
std::string statisticsSpanText(std::chrono::system_clock::duration span);
