// The trend's drawn parts that its chart and its cursor share: labels, line segments, and
// the pixel row of a value in a strip of the chart.
#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <cstdint>
#include <string>

#include "panel/views/trend_scale.hpp"

namespace trend_drawing {

inline const sf::Color labelColour(190, 205, 198);
inline const sf::Color gridColour(55, 80, 68);
inline const sf::Color hiddenColour(80, 92, 86);  // a hidden channel's legend
constexpr unsigned labelSize = 12;
// The readout shows nothing beyond the rated range but the over-limit sign: the chart holds
// such a value at 200 V, where the axis ends.
constexpr std::int32_t plotLimit = 20000;

enum class Align { Left, Centre, Right };

// A label at `at`: its top there, or its middle when `middle`.
void drawLabel(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::string& text,
               sf::Vector2f at, Align align, sf::Color colour = labelColour, bool middle = false);

// The part of the chart one axis spans: the whole chart, or a lane of it.
struct Strip {
    float top;
    float bottom;
    AxisRange axis;
};

// Pixel row of a value on the strip's axis; rows are whole so that a value on a grid line lies
// on it.
float rowOf(std::int32_t hundredths, const Strip& strip);

void addSegment(sf::VertexArray& lines, sf::Vector2f from, sf::Vector2f to, sf::Color colour);

}  // namespace trend_drawing
