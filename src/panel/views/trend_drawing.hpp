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

// Labels gathered and drawn in one go, as one vertex array over the font's texture: the chart
// has a few dozen in lanes, and each text drawn on its own costs a draw of its own. A label's
// top lies at `at` (its middle when `middle`), its left, centre or right as `align` says.
class LabelBatch {
public:
    explicit LabelBatch(const sf::Font& font, unsigned size = labelSize);
    void add(const std::string& text, sf::Vector2f at, Align align, sf::Color colour = labelColour,
             bool middle = false);
    void draw(sf::RenderTarget& target, sf::RenderStates states) const;
    // Where the labels' glyphs lie.
    sf::FloatRect bounds() const { return glyphs.getBounds(); }

private:
    float widthOf(const std::string& text) const;

    const sf::Font& font;
    unsigned size;
    sf::VertexArray glyphs;
};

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

// Two triangles over the whole pixels from (left, top) to (right, bottom), rounded out, whose
// texture coordinates are their positions: drawn with the panel picture as the texture, each
// pixel's centre samples its own pixel of the picture, which puts the picture back there.
void addWipe(sf::VertexArray& wipes, float left, float top, float right, float bottom);

// Wipes over what a shape of lines or triangles covered, a box for each `verticesEach` of its
// vertices (a line, or the two triangles of a pixel column): their own box, and a pixel more
// around lines (a rasterised line may touch the pixels beside its ends).
sf::VertexArray wipesOver(const sf::VertexArray& shape, std::size_t verticesEach);

}  // namespace trend_drawing
