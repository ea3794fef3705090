/*
 * Builds the statistics table as rows of text, then draws it with the channels as columns and the
 * time span beneath. statisticsTable() and limitStateRow() are plain functions of their arguments;
 * StatisticsView chooses whether they get the live measures or the copies taken by hold(). Because
 * the span and the NOW row grow with the clock, the view also reports a stamp that moves each
 * second and the time left until the next one.
 */
#include "panel/views/statistics_view.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "panel/sfml_compat.hpp"
#include "measure/statistics_text.hpp"
#include "panel/views/channel_colours.hpp"

namespace {

constexpr float tableLeft = 190.f;
constexpr float tableTop = 84.f;
constexpr float rowHeight = 26.f;
constexpr unsigned textSize = 16;
constexpr float labelWidth = 64.f;
constexpr float columnWidth = 104.f;  // eleven characters of 16-pixel DejaVu Sans Mono, a little more
const sf::Color labelColour(190, 205, 198);
const sf::Color valueColour(235, 240, 236);

// right is the cell's right edge, so figures of different length line up at their last digit.
// Rounding keeps the glyphs on whole pixels.
void drawCell(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::string& text,
              float right, float top, sf::Color colour) {
    sf::Text cell = sfml_compat::makeText(font);
    cell.setString(text);
    cell.setCharacterSize(textSize);
    cell.setFillColor(colour);
    const float width = sfml_compat::rectSize(cell.getLocalBounds()).x;
    cell.setPosition({std::round(right - width), top});
    target.draw(cell, states);
}

// The table's rows: a label and, for a channel, its cell ("-" when it has no value yet).
struct Row {
    const char* label;
    // A plain function pointer suffices because the lambdas in rows capture nothing.
    std::string (*cell)(const ChannelStatistics&);
};

// The order here is the order on the glass; statisticsTable() turns each entry into one row.
const std::array<Row, 6> rows{{
    {"N", [](const ChannelStatistics& s) { return std::to_string(s.count()); }},
    {"MIN", [](const ChannelStatistics& s) { return s.minimum() ? hundredthsText(*s.minimum()) : std::string("-"); }},
    {"MAX", [](const ChannelStatistics& s) { return s.maximum() ? hundredthsText(*s.maximum()) : std::string("-"); }},
    {"AVG",
     [](const ChannelStatistics& s) {
         // The mean and the deviation carry one decimal more than the readings, which come in
         // hundredths.
         return s.meanThousandths() ? thousandthsText(*s.meanThousandths()) : std::string("-");
     }},
    {"SD",
     [](const ChannelStatistics& s) {
         return s.deviationThousandths() ? thousandthsText(*s.deviationThousandths()) : std::string("-");
     }},
    {"PK-PK",
     [](const ChannelStatistics& s) { return s.peakToPeak() ? hundredthsText(*s.peakToPeak()) : std::string("-"); }},
}};

}  // namespace

// The rows above are followed by OUT, the count of readings outside the band, once at least one
// channel has a band. Channels without one show "-" there.
std::vector<StatisticsRow> statisticsTable(const ChannelStatisticsSet& shown, const ChannelLimits& limits) {
    std::vector<StatisticsRow> table;
    for (const Row& row : rows) {
        StatisticsRow cells{row.label, {}};
        for (std::size_t channel = 0; channel < channelCount; ++channel) cells.cells[channel] = row.cell(shown[channel]);
        table.push_back(std::move(cells));
    }
    bool anyBand = false;
    for (const auto& band : limits) anyBand = anyBand || band.has_value();
    if (!anyBand) return table;
    StatisticsRow outside{"OUT", {}};
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        outside.cells[channel] = limits[channel] ? std::to_string(shown[channel].outsideBandCount()) : std::string("-");
    table.push_back(std::move(outside));
    return table;
}

// The time is a parameter so that a held table can pass the moment of the hold and its durations
// stand still. A channel shows "-" without a band, "out" with the duration while since holds a
// start, and "in" otherwise.
std::optional<StatisticsRow> limitStateRow(const ChannelLimits& limits, const OutsideSince& since,
                                           std::chrono::system_clock::time_point now) {
    bool anyBand = false;
    for (const auto& band : limits) anyBand = anyBand || band.has_value();
    if (!anyBand) return std::nullopt;
    StatisticsRow row{"NOW", {}};
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        row.cells[channel] = !limits[channel]  ? std::string("-")
                             : since[channel] ? "out " + outsideForText(now - *since[channel])
                                              : std::string("in");
    return row;
}

std::string outsideForText(std::chrono::system_clock::duration span) {
    // The system clock can be set back, which would make the span negative; it then counts as
    // zero.
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
    char text[32];
    // Whole units, cut and not rounded: 59 gives "59 s", 75 gives "1 min 15 s" and 3725 gives "1 h
    // 02 min".
    if (seconds < 60) std::snprintf(text, sizeof text, "%lld s", seconds);
    else if (seconds < 3600) std::snprintf(text, sizeof text, "%lld min %02lld s", seconds / 60, seconds % 60);
    else std::snprintf(text, sizeof text, "%lld h %02lld min", seconds / 3600, seconds / 60 % 60);
    return text;
}

std::string statisticsSpanText(std::chrono::system_clock::duration span) {
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
    char text[32];
    // 3725 seconds give "1:02:05"; the hours are not wrapped at 24.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

StatisticsView::StatisticsView(const ReadingMeasures& measures, const sf::Font& font,
                               std::function<Clock::time_point()> clock)
    : measures(measures), font(font), clock(std::move(clock)) {}

// Copies the figures, the outside times and the clock together, so that the held rows belong to
// one moment. Releasing copies them as well, but they are not read until the next hold.
void StatisticsView::hold(bool on) {
    held = on;
    heldStatistics = measures.kept();
    heldSpan = clock() - measures.keptSince();
    heldOutside = measures.outsideSince();
    heldAt = clock();
}

std::vector<StatisticsRow> StatisticsView::shownTable() const {
    // The figures may be held, but the bands are always the present ones.
    std::vector<StatisticsRow> table = statisticsTable(held ? heldStatistics : measures.kept(), measures.limits());
    if (std::optional<StatisticsRow> state =
            limitStateRow(measures.limits(), held ? heldOutside : measures.outsideSince(), held ? heldAt : clock()))
        table.push_back(std::move(*state));
    return table;
}

std::optional<StatisticsView::Clock::duration> StatisticsView::shownSpan() const {
    // A default time_point stands for statistics that have not begun; a span counted from it would
    // be meaningless.
    if (held || measures.keptSince() == Clock::time_point{}) return std::nullopt;
    return clock() - measures.keptSince();
}

// Gives the time to the next whole second of the span: at 12.3 s it is 0.7 s. While held or not
// begun there is none, so the frame loop need not wake for this view.
std::optional<std::chrono::steady_clock::duration> StatisticsView::untilChange() const {
    const auto span = shownSpan();
    if (!span) return std::nullopt;
    const Clock::duration second = std::chrono::seconds(1);
    // A negative span would leave a negative remainder and stretch the wait beyond a second, so it
    // counts as zero.
    const Clock::duration into = *span < Clock::duration::zero() ? Clock::duration::zero() : *span % second;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(second - into);
}

std::uint64_t StatisticsView::pictureStamp() const {
    // A held table does not move with time or new readings, so a constant will do.
    if (held) return 1;
    // Folds the start, the counts and the outside times into one number. Multiplying by 31 at each
    // step makes the order matter, so the same change in two different channels gives different
    // sums. A channel's count stands in for its other figures.
    std::uint64_t stamp = 2 + static_cast<std::uint64_t>(measures.keptSince().time_since_epoch().count());
    for (const ChannelStatistics& channel : measures.kept()) stamp = stamp * 31 + channel.count();
    for (const auto& since : measures.outsideSince())
        stamp = stamp * 31 + (since ? static_cast<std::uint64_t>(since->time_since_epoch().count()) : 0);
    // The span's text counts whole seconds.
    if (const auto span = shownSpan())
        stamp = stamp * 31 + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(*span).count());
    return stamp;
}

void StatisticsView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    const Clock::duration span =
        held ? heldSpan : (measures.keptSince() == Clock::time_point{} ? Clock::duration{} : clock() - measures.keptSince());
    float top = tableTop;
    // The headings share the right edges of the figures below: 190 + 64 + 104 = 358 for C1, up to
    // 670 for C4.
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        drawCell(target, states, font, "C" + std::to_string(channel + 1),
                 tableLeft + labelWidth + columnWidth * static_cast<float>(channel + 1), top, channelColours[channel]);
    for (const StatisticsRow& row : shownTable()) {
        top += rowHeight;
        drawCell(target, states, font, row.label, tableLeft + labelWidth - 8.f, top, labelColour);
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            drawCell(target, states, font, row.cells[channel],
                     tableLeft + labelWidth + columnWidth * static_cast<float>(channel + 1), top, valueColour);
    }
    // The span line follows the last row, wherever that is: at y = 279 under six rows, and at 331
    // when OUT and NOW are there too.
    top += rowHeight * 1.5f;
    sf::Text since = sfml_compat::makeText(font);
    since.setString("V, over " + statisticsSpanText(span) + " (Z: reset)");
    since.setCharacterSize(14);
    since.setFillColor(labelColour);
    since.setPosition({tableLeft, top});
    target.draw(since, states);
}
