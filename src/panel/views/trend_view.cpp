#include "panel/views/trend_view.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/sfml_compat.hpp"
#include "panel/views/device_pixels.hpp"
#include "panel/views/trend_drawing.hpp"
#include "panel/views/trend_time_axis.hpp"

namespace {

using namespace trend_drawing;

constexpr float legendTop = 82.f;
constexpr float timeLabelTop = trendChartArea.bottom + 4.f;
constexpr float voltLabelRight = trendChartArea.left - 6.f;
constexpr float glassLeft = 186.f;
constexpr std::int64_t quarterColumns = trendChartColumns / 4;
// Room between a lane's line and the lanes beside it, and between two labels on the axis.
constexpr float lanePadding = 4.f;
constexpr float labelGap = 13.f;
const sf::Color laneEdgeColour(90, 120, 104);
// Around the chart in the part of the glass that a frame may draw alone: clear of the labels.
constexpr int innerMargin = 2;

// Each channel's lowest and highest value in the columns shown, as the glass shows them.
struct ChannelRange {
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    bool any() const { return low <= high; }
    void take(std::int32_t from, std::int32_t to) {
        low = std::min(low, std::clamp(from, -plotLimit, plotLimit));
        high = std::max(high, std::clamp(to, -plotLimit, plotLimit));
    }
};

}  // namespace

TrendView::TrendView(const TrendHistory& history, const sf::Font& font, const GlassModes& modes,
                     const ChannelLimits& limits, std::function<Clock::time_point()> clock,
                     std::function<WallClock::time_point()> wallClock)
    : history(history), font(font), modes(modes), limits(limits), clock(std::move(clock)),
      wallClock(std::move(wallClock)) {}

void TrendView::hold(bool on) {
    quarters = 0;
    if (on) {
        held = history;
        heldNow = clock();
        heldWallNow = wallClock();
    } else held.reset();
}

void TrendView::stepUp() {
    if (window > 0) --window;
    quarters = std::min(quarters, furthestQuarters());
}

void TrendView::stepDown() {
    if (window + 1 < trendWindows.size()) ++window;
    quarters = std::min(quarters, furthestQuarters());
}

void TrendView::toggleChannel(std::size_t channel) {
    if (channel < channelCount) shown[channel] = !shown[channel];
}

int TrendView::furthestQuarters() const {
    const std::int64_t kept = static_cast<std::int64_t>(shownHistory().of(window).columnCount());
    return static_cast<int>(std::max<std::int64_t>(0, kept - static_cast<std::int64_t>(trendChartColumns)) /
                            quarterColumns);
}

void TrendView::scrollBack() {
    if (held) quarters = std::min(quarters + 1, furthestQuarters());
}

void TrendView::scrollForward() {
    if (held) quarters = std::max(quarters - 1, 0);
}

void TrendView::pointAt(std::optional<sf::Vector2f> point) {
    const bool over = point && point->x >= trendChartArea.left && point->x < trendChartArea.right &&
                      point->y >= trendChartArea.top && point->y < trendChartArea.bottom;
    if (over) cursorColumn = static_cast<std::size_t>(point->x - trendChartArea.left);
    else cursorColumn.reset();
}

std::int64_t TrendView::rightColumn() const {
    return shownHistory().of(window).columnOf(held ? heldNow : clock()) - quarters * quarterColumns;
}

TrendView::WallClock::time_point TrendView::columnClockTime(std::int64_t number) const {
    const ColumnHistory& columns = shownHistory().of(window);
    const Clock::time_point start{columns.columnLength() * number};
    const Clock::duration before = (held ? heldNow : clock()) - start;
    return (held ? heldWallNow : wallClock()) - std::chrono::duration_cast<WallClock::duration>(before);
}

std::optional<CursorReading> TrendView::cursorReadingNow() const {
    if (!cursorColumn) return std::nullopt;
    const std::int64_t number = rightColumn() - static_cast<std::int64_t>(trendChartColumns) + 1 +
                                static_cast<std::int64_t>(*cursorColumn);
    return cursorReading(
        shownHistory().of(window), number, shown,
        [this](std::size_t channel, std::int32_t value) { return modes.relativeTo(channel, value); },
        columnClockTime(number));
}

std::optional<std::int64_t> TrendView::scrollingColumn() const {
    if (held) return std::nullopt;
    const ColumnHistory& columns = history.of(window);
    const std::int64_t newestValue = columns.newestColumn();
    if (newestValue < 0) return std::nullopt;
    const std::int64_t now = columns.columnOf(clock());
    // Scrolled out of the chart (the history keeps more, for scrolling a held chart back).
    if (now - newestValue >= static_cast<std::int64_t>(trendChartColumns)) return std::nullopt;
    return now;
}

std::uint64_t TrendView::pictureStamp() const {
    std::uint64_t choices = (inLanes ? 1u : 0u) | (clockTime ? 2u : 0u);
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        if (shown[channel]) choices |= 4u << channel;
    choices = choices * 64 + static_cast<std::uint64_t>(quarters);
    choices = choices * 1024 + (cursorColumn ? *cursorColumn + 1 : 0);
    const std::uint64_t data = (shownHistory().of(window).version() * 31 + modes.version()) * trendWindows.size() + window;
    const std::uint64_t content = data * 1000003 + choices;
    const auto scrolled = scrollingColumn();
    return scrolled ? content * 1000003u + static_cast<std::uint64_t>(*scrolled) : content;
}

std::optional<TrendView::Clock::duration> TrendView::untilChange() const {
    if (!scrollingColumn()) return std::nullopt;
    const ColumnHistory& columns = history.of(window);
    const Clock::duration length = columns.columnLength();
    const Clock::duration into = clock().time_since_epoch() % length;
    return length - (into < Clock::duration::zero() ? into + length : into);
}

TrendView::Layout TrendView::layout() const {
    const ColumnHistory& columns = shownHistory().of(window);
    Layout made;
    made.newest = rightColumn();
    made.oldest = made.newest - static_cast<std::int64_t>(trendChartColumns) + 1;
    // Under REL each value is drawn minus its channel's reference.
    const auto shift = [this](std::size_t channel, std::int32_t value) { return modes.relativeTo(channel, value); };

    // The axes follow what the window holds of the channels shown.
    std::array<ChannelRange, channelCount> ranges;
    for (std::int64_t number = made.oldest; number <= made.newest; ++number)
        if (const HistoryColumn* column = columns.column(number))
            for (std::size_t channel = 0; channel < channelCount; ++channel)
                if (const auto& span = column->channels[channel]; span && shown[channel])
                    ranges[channel].take(shift(channel, span->low), shift(channel, span->high));

    // The strips: the whole chart on one axis, or a lane for each channel shown.
    std::vector<Strip>& strips = made.strips;
    std::vector<std::size_t> laneChannels;
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        if (shown[channel]) laneChannels.push_back(channel);
    if (inLanes && !laneChannels.empty()) {
        const float height = (trendChartArea.bottom - trendChartArea.top) / static_cast<float>(laneChannels.size());
        for (const std::size_t channel : laneChannels) {
            const float top = trendChartArea.top + height * static_cast<float>(strips.size());
            const ChannelRange& range = ranges[channel];
            TrendScale& laneScale = laneScales[channel];
            // follow() gives the same axis again for the same values: a layout may be made twice a frame.
            const AxisRange axis = range.any() ? laneScale.follow(range.low, range.high) : laneScale.range();
            made.stripOf[channel] = strips.size();
            strips.push_back({std::round(top + lanePadding), std::round(top + height - lanePadding), axis});
        }
    } else {
        ChannelRange all;
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            if (ranges[channel].any()) all.take(ranges[channel].low, ranges[channel].high);
        const AxisRange axis = all.any() ? scale.follow(all.low, all.high) : scale.range();
        strips.push_back({trendChartArea.top, trendChartArea.bottom, axis});
        for (const std::size_t channel : laneChannels) made.stripOf[channel] = 0;
    }

    // The labels, top to bottom; a label too close to the one above it is left out.
    float lastLabel = -1000.f;
    for (const Strip& strip : strips)
        for (std::int32_t value = strip.axis.high; value >= strip.axis.low; value -= strip.axis.step) {
            const float y = rowOf(value, strip);
            if (y - lastLabel < labelGap) continue;
            made.labels.push_back({axisLabel(value, strip.axis.step), {voltLabelRight, y}, Align::Right, labelColour, true});
            lastLabel = y;
        }
    // The legend (a hidden channel greyed), each lane's name, the window and the time axis.
    made.labels.push_back({"V", {glassLeft, legendTop}, Align::Left, labelColour, false});
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const std::string name = "C" + std::to_string(channel + 1);
        made.labels.push_back({name, {trendChartArea.left + 34.f * static_cast<float>(channel), legendTop},
                               Align::Left, shown[channel] ? channelColours[channel] : hiddenColour, false});
        if (inLanes && made.stripOf[channel] && strips.size() > 1)
            made.labels.push_back({name, {trendChartArea.left + 4.f, strips[*made.stripOf[channel]].top}, Align::Left,
                                   channelColours[channel], false, true});
    }
    const TimeAxisLabels times = timeAxisLabels(window, quarters, clockTime, columnClockTime(made.newest + 1));
    made.labels.push_back({trendWindows[window].label, {trendChartArea.right, legendTop}, Align::Right, labelColour, false});
    made.labels.push_back({times.left, {trendChartArea.left, timeLabelTop}, Align::Left, labelColour, false});
    made.labels.push_back({times.middle, {(trendChartArea.left + trendChartArea.right) / 2.f, timeLabelTop},
                           Align::Centre, labelColour, false});
    made.labels.push_back({times.right, {trendChartArea.right, timeLabelTop}, Align::Right, labelColour, false});
    return made;
}

std::optional<GlassInnerPart> TrendView::innerPart() const {
    // The cursor's box is drawn over the chart, but its reading is not worth a finer account.
    if (cursorColumn) return std::nullopt;
    // Beyond the chart lie the labels, and the axes decide them and the grid inside.
    const Layout made = layout();
    std::uint64_t outside = 1469598103934665603u;
    const auto mix = [&outside](std::uint64_t value) { outside = (outside ^ value) * 1099511628211u; };
    for (const Strip& strip : made.strips) {
        mix(static_cast<std::uint64_t>(std::lround(strip.top)));
        mix(static_cast<std::uint64_t>(std::lround(strip.bottom)));
        mix(static_cast<std::uint32_t>(strip.axis.low));
        mix(static_cast<std::uint32_t>(strip.axis.high));
        mix(static_cast<std::uint32_t>(strip.axis.step));
    }
    for (const Label& label : made.labels) {
        for (const char c : label.text) mix(static_cast<unsigned char>(c));
        mix(static_cast<std::uint64_t>(std::lround(label.at.x * 4.f)) << 32 | static_cast<std::uint32_t>(std::lround(label.at.y * 4.f)));
        mix(label.colour.toInteger());
    }
    // A little beyond the chart: a line that ends on the edge of the part drawn loses its end
    // pixel to the clip, and the grid's lowest row lies just below the chart.
    const int left = static_cast<int>(trendChartArea.left) - innerMargin;
    const int top = static_cast<int>(trendChartArea.top) - innerMargin;
    return GlassInnerPart{left, top, static_cast<int>(trendChartArea.right) + innerMargin - left,
                          static_cast<int>(trendChartArea.bottom) + innerMargin - top, outside};
}

sf::VertexArray TrendView::bandsOf(const Layout& made) const {
    // The limit bands: each end within the axis as a dashed line in the channel's colour.
    sf::VertexArray bands(sf::PrimitiveType::Lines);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!limits[channel] || !made.stripOf[channel]) continue;
        const Strip& strip = made.strips[*made.stripOf[channel]];
        sf::Color colour = channelColours[channel];
        colour.a = 170;
        for (const auto& end : {limits[channel]->low, limits[channel]->high}) {
            if (!end) continue;
            const std::int32_t value = modes.relativeTo(channel, *end);
            if (value < strip.axis.low || value > strip.axis.high) continue;
            const float y = rowOf(value, strip);
            const float offset = 2.f * static_cast<float>(channel);  // the channels' dashes side by side
            for (float x = trendChartArea.left + offset; x + 4.f <= trendChartArea.right; x += 10.f)
                addSegment(bands, {x, y}, {x + 4.f, y}, colour);
        }
    }
    return bands;
}

void TrendView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    drawChart(target, states, nullptr);
}

bool TrendView::drawInnerPart(sf::RenderTarget& target, const sf::Texture& picture) const {
    // The lines to wipe out are known only where this view drew the last frame.
    if (linesDrawnOn != &target) return false;
    drawChart(target, sf::RenderStates::Default, &picture);
    return true;
}

void TrendView::drawChart(sf::RenderTarget& target, sf::RenderStates states, const sf::Texture* picture) const {
    const ColumnHistory& columns = shownHistory().of(window);
    const Layout made = layout();
    const DevicePixels pixels(target, states);
    // Over the last frame (its labels and axes unchanged): the picture is put back under what
    // it drew in the chart that does not cover its pixels whole (the last lines, the bands,
    // the lanes' names), then everything inside the chart is drawn again as in a fresh frame,
    // the opaque grid over itself.
    LabelBatch insideLabels(font);
    for (const Label& label : made.labels)
        if (label.inside) insideLabels.add(label.text, label.at, label.align, label.colour, label.middle);
    if (picture != nullptr) {
        sf::RenderStates wipe(sf::BlendNone);
        wipe.texture = picture;
        const DevicePixels wiper(target, wipe);
        wiper.draw(target, wipesOver(lastJoins, 2));
        wiper.draw(target, wipesOver(lastStrokes, 6));  // appendPixelColumn's
        wiper.draw(target, wipesOver(bandsOf(made), 2));
        const sf::FloatRect names = insideLabels.bounds();
        const sf::Vector2f corner = sfml_compat::rectPosition(names);
        const sf::Vector2f size = sfml_compat::rectSize(names);
        sf::VertexArray box(sf::PrimitiveType::Triangles);
        if (size.x > 0.f && size.y > 0.f) addWipe(box, corner.x, corner.y, corner.x + size.x, corner.y + size.y);
        target.draw(box, wipe);
    }
    const std::vector<Strip>& strips = made.strips;
    const auto& stripOf = made.stripOf;
    const std::int64_t oldest = made.oldest;
    const std::int64_t newest = made.newest;
    const auto shift = [this](std::size_t channel, std::int32_t value) { return modes.relativeTo(channel, value); };

    // The grid: each strip's rows and a line between two lanes, and the quarters of the window.
    sf::VertexArray grid(sf::PrimitiveType::Lines);
    for (std::size_t index = 0; index < strips.size(); ++index) {
        const Strip& strip = strips[index];
        if (index > 0) {
            const float edge = std::round((strips[index - 1].bottom + strip.top) / 2.f) + 0.5f;
            addSegment(grid, {trendChartArea.left, edge}, {trendChartArea.right, edge}, laneEdgeColour);
        }
        for (std::int32_t value = strip.axis.high; value >= strip.axis.low; value -= strip.axis.step) {
            const float y = rowOf(value, strip);
            addSegment(grid, {trendChartArea.left, y}, {trendChartArea.right, y}, gridColour);
        }
    }
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const float x = std::round(trendChartArea.left + (trendChartArea.right - trendChartArea.left) * quarter / 4.f) -
                        (quarter == 4 ? 0.5f : -0.5f);
        addSegment(grid, {x, trendChartArea.top}, {x, trendChartArea.bottom}, gridColour);
    }
    target.draw(grid, states);

    target.draw(bandsOf(made), states);
    if (picture != nullptr) insideLabels.draw(target, states);
    else {
        LabelBatch labels(font);
        for (const Label& label : made.labels) labels.add(label.text, label.at, label.align, label.colour, label.middle);
        labels.draw(target, states);
    }

    // The lines: in each column a stroke from the lowest to the highest value, joined to the
    // channel's previous value unless a gap lies between them. Both are placed on the target's
    // own pixels: in a window scaled up a stroke of view units would stand out beside the
    // one-pixel joins, a tooth at each reading.
    sf::VertexArray joins(sf::PrimitiveType::Lines);
    sf::VertexArray strokes(sf::PrimitiveType::Triangles);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!stripOf[channel]) continue;
        const Strip& strip = strips[*stripOf[channel]];
        const sf::Color colour = channelColours[channel];
        std::optional<sf::Vector2f> previous;
        for (std::int64_t number = oldest; number <= newest; ++number) {
            const HistoryColumn* column = columns.column(number);
            if (column == nullptr || !column->channels[channel]) continue;
            const ColumnSpan& span = *column->channels[channel];
            const float x = trendChartArea.left + static_cast<float>(number - oldest) + 0.5f;
            const auto at = [&](std::int32_t value) { return pixels.centreOf({x, rowOf(shift(channel, value), strip)}); };
            if (span.joinsPrevious && previous) addSegment(joins, *previous, at(span.first), colour);
            appendPixelColumn(strokes, at(span.high), at(span.low), colour);
            previous = at(span.last);
        }
    }
    pixels.draw(target, joins);
    pixels.draw(target, strokes);
    // Kept for the next frame over this one to wipe out.
    lastJoins = std::move(joins);
    lastStrokes = std::move(strokes);
    linesDrawnOn = &target;

    if (const std::optional<CursorReading> reading = cursorReadingNow())
        drawCursor(target, states, font, trendChartArea.left + static_cast<float>(*cursorColumn) + 0.5f,
                   trendChartArea.top, trendChartArea.bottom, trendChartArea.right, *reading);
}
