/*
 * Builds the triangles of the lit grille once, in the constructor and in the panel picture's
 * pixels, so that a draw only hands over two finished vertex arrays. The glow lies under the
 * holes, so it is drawn first. The test for a channel outside its band stands apart: the grille
 * itself does not ask it.
 */
#include "panel/alarm_grille.hpp"

#include <cmath>

namespace {

// The grille as the panel picture draws it (tools/assets/draw_panel.py): a rounded face and
// 17 rows of holes 16 pixels apart, every other row offset by half.
constexpr float faceLeft = 41.f;
constexpr float faceTop = 97.f;
constexpr float faceRight = 135.f;
constexpr float faceBottom = 383.f;
constexpr float holeRadius = 3.2f;
constexpr int holeSides = 10;
const sf::Color faceGlow(255, 40, 30, 60);
const sf::Color holeCentre(255, 70, 50, 255);
const sf::Color holeEdge(200, 20, 15, 255);

// Colour runs smoothly from a, which takes the centre colour, to b and c, which take the edge
// colour.
void addTriangle(sf::VertexArray& triangles, sf::Vector2f a, sf::Vector2f b, sf::Vector2f c, sf::Color centre,
                 sf::Color edge) {
    triangles.append(sf::Vertex{a, centre});
    triangles.append(sf::Vertex{b, edge});
    triangles.append(sf::Vertex{c, edge});
}

}  // namespace

bool anyChannelOutside(const OutsideSince& since) {
    for (const auto& channel : since)
        if (channel) return true;
    return false;
}

AlarmGrille::AlarmGrille() : glow(sf::PrimitiveType::Triangles), holes(sf::PrimitiveType::Triangles) {
    const sf::Vector2f middle{(faceLeft + faceRight) / 2.f, (faceTop + faceBottom) / 2.f};
    const sf::Color rim(255, 40, 30, 20);
    const sf::Vector2f corners[] = {
        {faceLeft, faceTop}, {faceRight, faceTop}, {faceRight, faceBottom}, {faceLeft, faceBottom}};
    // Four triangles meet at the middle (88, 240); % 4 joins the last corner to the first.
    for (int side = 0; side < 4; ++side) addTriangle(glow, middle, corners[side], corners[(side + 1) % 4], faceGlow, rim);
    for (int row = 0; row < 17; ++row)
        for (int column = 0; column < 5; ++column) {
            // Even rows have holes at 56, 72, 88, 104 and 120. Odd rows start at 64, and their
            // fifth, at 128, is skipped below.
            const float cx = 56.f + static_cast<float>(column) * 16.f + (row % 2 ? 8.f : 0.f);
            if (cx > 124.f) continue;
            const sf::Vector2f centre{cx, 108.f + static_cast<float>(row) * 16.5f};
            for (int side = 0; side < holeSides; ++side) {
                const float a = 6.2831853f * static_cast<float>(side) / holeSides;
                const float b = 6.2831853f * static_cast<float>(side + 1) / holeSides;
                addTriangle(holes, centre, centre + holeRadius * sf::Vector2f{std::cos(a), std::sin(a)},
                            centre + holeRadius * sf::Vector2f{std::cos(b), std::sin(b)}, holeCentre, holeEdge);
            }
        }
}

void AlarmGrille::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    target.draw(glow, states);
    target.draw(holes, states);
}
