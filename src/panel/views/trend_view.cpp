#include "panel/views/trend_view.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "panel/sfml_compat.hpp"
#include "panel/views/device_pixels.hpp"

const std::array<sf::Color, channelCount> channelColours{
    sf::Color(255, 200, 40), sf::Color(70, 190, 255), sf::Color(255, 90, 170), sf::Color(110, 250, 110)};

namespace {

const sf::Color gridColour(55, 80, 68);
const sf::Color labelColour(190, 205, 198);
constexpr unsigned labelSize = 12;
constexpr float legendTop = 82.f;
constexpr float timeLabelTop = trendChartArea.bottom + 4.f;
constexpr float voltLabelRight = trendChartArea.left - 6.f;
constexpr float glassLeft = 186.f;
// The readout shows nothing beyond the rated range but the over-limit sign: the chart holds
// such a value at 200 V, where the axis ends.
constexpr std::int32_t plotLimit = 20000;

enum class Align { Left, Centre, Right };

void drawLabel(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::string& text,
               sf::Vector2f at, Align align, sf::Color colour = labelColour, bool middle = false) {
    sf::Text label = sfml_compat::makeText(font);
    label.setString(text);
    label.setCharacterSize(labelSize);
    label.setFillColor(colour);
    const sf::FloatRect bounds = label.getLocalBounds();
    const float width = sfml_compat::rectSize(bounds).x;
    float x = at.x;
    if (align == Align::Centre) x -= width / 2.f;
    if (align == Align::Right) x -= width;
    const float y = middle ? at.y - static_cast<float>(labelSize) * 0.65f : at.y;
    label.setPosition({std::round(x), std::round(y)});
    target.draw(label, states);
}

// Pixel row of a value on the axis; rows are whole so that a value on a grid line lies on it.
float rowOf(std::int32_t hundredths, const AxisRange& axis) {
    const double clamped = std::clamp(hundredths, -plotLimit, plotLimit);
    const double height = trendChartArea.bottom - trendChartArea.top;
    const double fromBottom = (clamped - axis.low) * height / (axis.high - axis.low);
    return static_cast<float>(std::lround(trendChartArea.bottom - fromBottom)) + 0.5f;
}

void addSegment(sf::VertexArray& lines, sf::Vector2f from, sf::Vector2f to, sf::Color colour) {
    lines.append(sf::Vertex{from, colour});
    lines.append(sf::Vertex{to, colour});
}

}  // namespace

TrendView::TrendView(const TrendHistory& history, const sf::Font& font, const GlassModes& modes,
                     const ChannelLimits& limits, std::function<Clock::time_point()> clock)
    : history(history), font(font), modes(modes), limits(limits), clock(std::move(clock)) {}

void TrendView::hold(bool on) {
    if (on) {
        held = history;
        heldNow = clock();
    } else held.reset();
}

void TrendView::stepUp() {
    if (window > 0) --window;
}

void TrendView::stepDown() {
    if (window + 1 < trendWindows.size()) ++window;
}

std::optional<std::int64_t> TrendView::scrollingColumn() const {
    if (held) return std::nullopt;
    const ColumnHistory& columns = history.of(window);
    const std::int64_t newestValue = columns.newestColumn();
    if (newestValue < 0) return std::nullopt;
    const std::int64_t now = columns.columnOf(clock());
    if (now - newestValue >= static_cast<std::int64_t>(columns.columnCount())) return std::nullopt;  // scrolled out
    return now;
}

std::uint64_t TrendView::pictureStamp() const {
    const std::uint64_t content = (shownHistory().of(window).version() * 31 + modes.version()) * trendWindows.size() + window;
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

void TrendView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    const ColumnHistory& columns = shownHistory().of(window);
    const std::int64_t newest = columns.columnOf(held ? heldNow : clock());
    // Under REL each value is drawn minus its channel's reference.
    const auto shift = [this](std::size_t channel, std::int32_t value) { return modes.relativeTo(channel, value); };
    const std::int64_t oldest = newest - static_cast<std::int64_t>(trendChartColumns) + 1;

    // The axis follows what the window holds.
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    for (std::int64_t number = oldest; number <= newest; ++number)
        if (const HistoryColumn* column = columns.column(number))
            for (std::size_t channel = 0; channel < channelCount; ++channel)
                if (const auto& span = column->channels[channel]) {
                    low = std::min(low, std::clamp(shift(channel, span->low), -plotLimit, plotLimit));
                    high = std::max(high, std::clamp(shift(channel, span->high), -plotLimit, plotLimit));
                }
    const AxisRange axis = low <= high ? scale.follow(low, high) : scale.range();

    // Grid and labels.
    sf::VertexArray grid(sf::PrimitiveType::Lines);
    for (std::int32_t value = axis.low; value <= axis.high; value += axis.step) {
        const float y = rowOf(value, axis);
        addSegment(grid, {trendChartArea.left, y}, {trendChartArea.right, y}, gridColour);
        drawLabel(target, states, font, axisLabel(value, axis.step), {voltLabelRight, y}, Align::Right, labelColour, true);
    }
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const float x = std::round(trendChartArea.left + (trendChartArea.right - trendChartArea.left) * quarter / 4.f) -
                        (quarter == 4 ? 0.5f : -0.5f);
        addSegment(grid, {x, trendChartArea.top}, {x, trendChartArea.bottom}, gridColour);
    }
    target.draw(grid, states);

    // The limit bands: each end within the axis as a dashed line in the channel's colour.
    sf::VertexArray bands(sf::PrimitiveType::Lines);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!limits[channel]) continue;
        sf::Color colour = channelColours[channel];
        colour.a = 170;
        for (const auto& end : {limits[channel]->low, limits[channel]->high}) {
            if (!end) continue;
            const std::int32_t value = shift(channel, *end);
            if (value < axis.low || value > axis.high) continue;
            const float y = rowOf(value, axis);
            const float offset = 2.f * static_cast<float>(channel);  // the channels' dashes side by side
            for (float x = trendChartArea.left + offset; x + 4.f <= trendChartArea.right; x += 10.f)
                addSegment(bands, {x, y}, {x + 4.f, y}, colour);
        }
    }
    target.draw(bands, states);

    const TrendWindow& shown = trendWindows[window];
    drawLabel(target, states, font, "V", {glassLeft, legendTop}, Align::Left);
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        drawLabel(target, states, font, "C" + std::to_string(channel + 1),
                  {trendChartArea.left + 34.f * static_cast<float>(channel), legendTop}, Align::Left,
                  channelColours[channel]);
    drawLabel(target, states, font, shown.label, {trendChartArea.right, legendTop}, Align::Right);
    drawLabel(target, states, font, shown.startLabel, {trendChartArea.left, timeLabelTop}, Align::Left);
    drawLabel(target, states, font, shown.halfLabel, {(trendChartArea.left + trendChartArea.right) / 2.f, timeLabelTop},
              Align::Centre);
    drawLabel(target, states, font, "now", {trendChartArea.right, timeLabelTop}, Align::Right);

    // The lines: in each column a stroke from the lowest to the highest value, joined to the
    // channel's previous value unless a gap lies between them. Both are placed on the target's
    // own pixels: in a window scaled up a stroke of view units would stand out beside the
    // one-pixel joins, a tooth at each reading.
    const DevicePixels pixels(target, states);
    sf::VertexArray joins(sf::PrimitiveType::Lines);
    sf::VertexArray strokes(sf::PrimitiveType::Triangles);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const sf::Color colour = channelColours[channel];
        std::optional<sf::Vector2f> previous;
        for (std::int64_t number = oldest; number <= newest; ++number) {
            const HistoryColumn* column = columns.column(number);
            if (column == nullptr || !column->channels[channel]) continue;
            const ColumnSpan& span = *column->channels[channel];
            const float x = trendChartArea.left + static_cast<float>(number - oldest) + 0.5f;
            const auto at = [&](std::int32_t value) { return pixels.centreOf({x, rowOf(shift(channel, value), axis)}); };
            if (span.joinsPrevious && previous) addSegment(joins, *previous, at(span.first), colour);
            appendPixelColumn(strokes, at(span.high), at(span.low), colour);
            previous = at(span.last);
        }
    }
    pixels.draw(target, joins);
    pixels.draw(target, strokes);
}
