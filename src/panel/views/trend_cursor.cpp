/*
 * Turns one column of the trend's history into strings and draws them in a box beside a vertical
 * line. cursorReading gathers the text and touches no target; drawCursor then works from that text
 * alone, so box size and rows follow from which values the reading holds.
 */
#include "panel/views/trend_cursor.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <algorithm>

#include "panel/views/trend_drawing.hpp"
#include "panel/views/trend_time_axis.hpp"
#include "panel/views/channel_colours.hpp"
#include "readings/channel_readout.hpp"

namespace {

// The readout's text without the places it keeps for a sign or a longer number.
std::string readoutText(std::int32_t hundredths) {
    const std::string text = formatChannelValue(hundredths);
    // For text of blanks only the search gives npos; capped at the size, substr returns an empty
    // string instead of throwing.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

const sf::Color cursorColour(230, 236, 232, 200);
const sf::Color boxColour(8, 20, 14, 215);
constexpr float lineHeight = 15.f;
constexpr float boxPadding = 4.f;
constexpr float characterWidth = 7.3f;  // 12-pixel DejaVu Sans Mono, a little more

}  // namespace

std::string cursorValueText(const std::optional<ColumnSpan>& span,
                            const std::function<std::int32_t(std::int32_t)>& shift) {
    if (!span) return "--.---";
    const std::int32_t low = shift(span->low);
    const std::int32_t high = shift(span->high);
    // The ends are compared after the shift, so a column with one distinct value shows a single
    // number.
    return low == high ? readoutText(low) : readoutText(low) + ".." + readoutText(high);
}

CursorReading cursorReading(const ColumnHistory& columns, std::int64_t number, const ShownChannels& shown,
                            const std::function<std::int32_t(std::size_t, std::int32_t)>& shift,
                            std::chrono::system_clock::time_point columnStart) {
    CursorReading reading{clockTimeText(columnStart), {}};
    // A null column still gives a reading: the time stands, and each shown channel reads "--.---".
    const HistoryColumn* column = columns.column(number);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!shown[channel]) continue;
        const std::optional<ColumnSpan> span = column ? column->channels[channel] : std::nullopt;
        reading.values[channel] = "C" + std::to_string(channel + 1) + " " +
                                  cursorValueText(span, [&](std::int32_t value) { return shift(channel, value); });
    }
    return reading;
}

void drawCursor(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, float x, float top,
                float bottom, float chartRight, const CursorReading& reading) {
    using namespace trend_drawing;
    sf::VertexArray line(sf::PrimitiveType::Lines);
    addSegment(line, {x, top}, {x, bottom}, cursorColour);
    target.draw(line, states);

    std::size_t longest = reading.time.size();
    std::size_t lines = 1;
    for (const auto& value : reading.values)
        if (value) {
            longest = std::max(longest, value->size());
            ++lines;
        }
    // Estimated from the character count, not measured, so it suits a fixed-width font: a longest
    // line of 8 characters gives 58.4 + 8 = 66.4 pixels.
    const float width = static_cast<float>(longest) * characterWidth + 2.f * boxPadding;
    const float height = static_cast<float>(lines) * lineHeight + 2.f * boxPadding;
    // With x 500, width 100 and the chart ending at 600, the right side would reach 606, so the
    // box starts at 394 instead.
    const float left = x + 6.f + width <= chartRight ? x + 6.f : x - 6.f - width;
    sf::RectangleShape box({width, height});
    box.setPosition({left, top + 2.f});
    box.setFillColor(boxColour);
    target.draw(box, states);
    float y = top + 2.f + boxPadding;
    LabelBatch labels(font);
    labels.add(reading.time, {left + boxPadding, y}, Align::Left);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!reading.values[channel]) continue;
        // Moves down for a present value only, matching the rows counted for the height.
        y += lineHeight;
        labels.add(*reading.values[channel], {left + boxPadding, y}, Align::Left, channelColours[channel]);
    }
    labels.draw(target, states);
}
