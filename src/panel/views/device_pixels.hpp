// The target's own pixels, for lines that must lie on whole pixel rows at any window scale:
// under a scaled view a line stays one device pixel wide while a span of view units grows, so
// a chart drawn in view units gets strokes that stick out beside its lines.
#pragma once

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/Graphics/View.hpp>

class DevicePixels {
public:
    // `states` are those the caller draws with (their transform places its points).
    DevicePixels(const sf::RenderTarget& target, const sf::RenderStates& states);

    // The centre of the device pixel that shows a point given in the caller's coordinates.
    sf::Vector2f centreOf(sf::Vector2f point) const;

    // Draws what is given in device pixels, then restores the target's view.
    void draw(sf::RenderTarget& target, const sf::VertexArray& shape) const;

private:
    const sf::RenderTarget& target;
    sf::RenderStates states;
};

// Appends the two triangles that fill the device pixels from column x, rows top to bottom
// (both pixel centres, top not below bottom): exactly those pixels on any rasteriser.
void appendPixelColumn(sf::VertexArray& triangles, sf::Vector2f top, sf::Vector2f bottom, sf::Color colour);
