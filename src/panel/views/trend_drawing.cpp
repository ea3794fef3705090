/*
 * Builds the vertices for the trend's labels, lines and wipes, and maps values to pixel rows. Text
 * is laid out glyph by glyph into one array, which is drawn once with the font's texture. Wipes
 * are made from shapes already drawn, so the caller has to keep those shapes until the next frame.
 */
#include "panel/views/trend_drawing.hpp"

#include <algorithm>
#include <cmath>


namespace trend_drawing {

namespace {

struct Box {
    float left, top, width, height;
};

// SFML 3 renamed the rectangle's members; as a template this takes both a glyph's float bounds and
// its integer texture rectangle.
template <typename Rect>
Box boxOf(const Rect& rect) {
#if SFML_VERSION_MAJOR >= 3
    return {static_cast<float>(rect.position.x), static_cast<float>(rect.position.y), static_cast<float>(rect.size.x),
            static_cast<float>(rect.size.y)};
#else
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.width),
            static_cast<float>(rect.height)};
#endif
}

}  // namespace

LabelBatch::LabelBatch(const sf::Font& font, unsigned size)
    : font(font), size(size), glyphs(sf::PrimitiveType::Triangles) {}

// Must add up kerning and advances just as add() does, or centred and right-aligned labels would
// sit off their place.
float LabelBatch::widthOf(const std::string& text) const {
    float width = 0.f;
    std::uint32_t previous = 0;
    for (const char c : text) {
        // Through unsigned char, as a negative char would otherwise widen to a huge code. Each
        // byte counts as one character.
        const std::uint32_t code = static_cast<unsigned char>(c);
        if (previous != 0) width += font.getKerning(previous, code, size);
        width += font.getGlyph(code, size, false).advance;
        previous = code;
    }
    return width;
}

void LabelBatch::add(const std::string& text, sf::Vector2f at, Align align, sf::Color colour, bool middle) {
    float x = at.x;
    if (align != Align::Left) x -= align == Align::Centre ? widthOf(text) / 2.f : widthOf(text);
    // Starts on a whole pixel so that the glyphs are not blurred by sampling between texels.
    x = std::round(x);
    // The baseline lies one character size below the top. For a middle at 100 and size 12 the top
    // is 92.2, rounded to 92, and the baseline 104.
    const float baseline = std::round(middle ? at.y - static_cast<float>(size) * 0.65f : at.y) + static_cast<float>(size);
    std::uint32_t previous = 0;
    for (const char c : text) {
        const std::uint32_t code = static_cast<unsigned char>(c);
        if (previous != 0) x += font.getKerning(previous, code, size);
        previous = code;
        const sf::Glyph& glyph = font.getGlyph(code, size, false);
        const Box shape = boxOf(glyph.bounds);
        const Box texture = boxOf(glyph.textureRect);
        const float left = x + shape.left;
        // Glyph bounds are relative to the baseline, so the top is negative for the part above it.
        const float top = baseline + shape.top;
        const sf::Vector2f corners[4] = {
            {left, top}, {left + shape.width, top}, {left + shape.width, top + shape.height}, {left, top + shape.height}};
        const sf::Vector2f uv[4] = {{texture.left, texture.top},
                                    {texture.left + texture.width, texture.top},
                                    {texture.left + texture.width, texture.top + texture.height},
                                    {texture.left, texture.top + texture.height}};
        for (const int corner : {0, 1, 2, 0, 2, 3}) glyphs.append(sf::Vertex{corners[corner], colour, uv[corner]});
        x += glyph.advance;
    }
}

void LabelBatch::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    // Fetched now: the glyphs added may have grown the texture.
    states.texture = &font.getTexture(size);
    target.draw(glyphs, states);
}

float rowOf(std::int32_t hundredths, const Strip& strip) {
    // Limits to the plot's range, not to the axis: a value outside the axis gets a row outside the
    // strip.
    const double clamped = std::clamp(hundredths, -plotLimit, plotLimit);
    const double height = strip.bottom - strip.top;
    // Needs an axis whose high lies above its low, since their difference is the divisor.
    const double fromBottom = (clamped - strip.axis.low) * height / (strip.axis.high - strip.axis.low);
    // The half puts the row on a pixel's centre, where a one-pixel line falls on one row. In a
    // strip from 100 to 300 with an axis of 0 to 500, the value 250 gives 200.5.
    return static_cast<float>(std::lround(strip.bottom - fromBottom)) + 0.5f;
}

void addSegment(sf::VertexArray& lines, sf::Vector2f from, sf::Vector2f to, sf::Color colour) {
    lines.append(sf::Vertex{from, colour});
    lines.append(sf::Vertex{to, colour});
}


void addWipe(sf::VertexArray& wipes, float left, float top, float right, float bottom) {
    const std::size_t first = wipes.getVertexCount();
    // Appends to what the array holds; it has to be of type Triangles for the six vertices to form
    // a box.
    wipes.resize(first + 6);
    left = std::floor(left);
    top = std::floor(top);
    right = std::ceil(right);
    bottom = std::ceil(bottom);
    std::size_t index = first;
    for (const sf::Vector2f at : {sf::Vector2f{left, top}, sf::Vector2f{right, top}, sf::Vector2f{right, bottom},
                                  sf::Vector2f{left, top}, sf::Vector2f{right, bottom}, sf::Vector2f{left, bottom}})
        wipes[index++] = sf::Vertex{at, sf::Color::White, at};
}

sf::VertexArray wipesOver(const sf::VertexArray& shape, std::size_t verticesEach) {
    sf::VertexArray wipes(sf::PrimitiveType::Triangles);
    const float margin = shape.getPrimitiveType() == sf::PrimitiveType::Lines ? 1.f : 0.f;
    // A trailing group with too few vertices is skipped. verticesEach must be above zero, as the
    // loop advances by it.
    for (std::size_t first = 0; first + verticesEach <= shape.getVertexCount(); first += verticesEach) {
        sf::Vector2f low = shape[first].position, high = low;
        for (std::size_t index = first + 1; index < first + verticesEach; ++index) {
            low = {std::min(low.x, shape[index].position.x), std::min(low.y, shape[index].position.y)};
            high = {std::max(high.x, shape[index].position.x), std::max(high.y, shape[index].position.y)};
        }
        // A dash from (10, 50.5) to (14, 50.5) grows to 9..15 by 49.5..51.5, which addWipe rounds
        // out to rows 49 to 52.
        addWipe(wipes, low.x - margin, low.y - margin, high.x + margin, high.y + margin);
    }
    return wipes;
}

}  // namespace trend_drawing
