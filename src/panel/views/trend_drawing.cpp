#include "panel/views/trend_drawing.hpp"

#include <SFML/Graphics/Text.hpp>
#include <algorithm>
#include <cmath>

#include "panel/sfml_compat.hpp"

namespace trend_drawing {

void drawLabel(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::string& text,
               sf::Vector2f at, Align align, sf::Color colour, bool middle) {
    sf::Text label = sfml_compat::makeText(font);
    label.setString(text);
    label.setCharacterSize(labelSize);
    label.setFillColor(colour);
    const float width = sfml_compat::rectSize(label.getLocalBounds()).x;
    float x = at.x;
    if (align == Align::Centre) x -= width / 2.f;
    if (align == Align::Right) x -= width;
    const float y = middle ? at.y - static_cast<float>(labelSize) * 0.65f : at.y;
    label.setPosition({std::round(x), std::round(y)});
    target.draw(label, states);
}

float rowOf(std::int32_t hundredths, const Strip& strip) {
    const double clamped = std::clamp(hundredths, -plotLimit, plotLimit);
    const double height = strip.bottom - strip.top;
    const double fromBottom = (clamped - strip.axis.low) * height / (strip.axis.high - strip.axis.low);
    return static_cast<float>(std::lround(strip.bottom - fromBottom)) + 0.5f;
}

void addSegment(sf::VertexArray& lines, sf::Vector2f from, sf::Vector2f to, sf::Color colour) {
    lines.append(sf::Vertex{from, colour});
    lines.append(sf::Vertex{to, colour});
}

}  // namespace trend_drawing
