// The trend's cursor: with the pointer over the chart, a vertical line at that column and,
// beside it, the column's clock time and each shown channel's value there, as the readout
// writes values; the lowest and highest when several readings fell into the column.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "readings/column_history.hpp"

using ShownChannels = std::array<bool, channelCount>;

struct CursorReading {
    std::string time;                                         // "14:32:10"
    std::array<std::optional<std::string>, channelCount> values;  // none for a hidden channel
};

// A column's span as the readout writes values: "1.000", "0.990..1.010"; "--.---" for none.
// `shift` gives the value as the glass shows it (REL).
std::string cursorValueText(const std::optional<ColumnSpan>& span,
                            const std::function<std::int32_t(std::int32_t)>& shift);

// What the cursor says of column `number`, which began at `columnStart` by the clock.
CursorReading cursorReading(const ColumnHistory& columns, std::int64_t number, const ShownChannels& shown,
                            const std::function<std::int32_t(std::size_t, std::int32_t)>& shift,
                            std::chrono::system_clock::time_point columnStart);

// The line at x (window pixels) from top to bottom and the reading beside it: right of the
// line, or left of it near the chart's right edge.
void drawCursor(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, float x, float top,
                float bottom, float chartRight, const CursorReading& reading);
