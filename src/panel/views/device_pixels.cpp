/*
 * Converts points to device pixel centres and draws shapes given in those pixels, past the
 * caller's view and transform. centreOf() supplies the coordinates under the target's present
 * view, appendPixelColumn() builds triangles on them, and draw() puts them out at one unit to a
 * pixel.
 */
#include "panel/views/device_pixels.hpp"

#include "panel/sfml_compat.hpp"

DevicePixels::DevicePixels(const sf::RenderTarget& target, const sf::RenderStates& states)
    : target(target), states(states) {}

sf::Vector2f DevicePixels::centreOf(sf::Vector2f point) const {
    const sf::Vector2i pixel = target.mapCoordsToPixel(states.transform.transformPoint(point));
    return {static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f};
}

void DevicePixels::draw(sf::RenderTarget& drawn, const sf::VertexArray& shape) const {
    const sf::View saved = drawn.getView();
    const sf::Vector2u size = drawn.getSize();
    drawn.setView(sf::View(sfml_compat::makeRect({0.f, 0.f}, {static_cast<float>(size.x), static_cast<float>(size.y)})));
    sf::RenderStates plain = states;
    // centreOf() has already applied the caller's transform; leaving it in would move the points
    // twice.
    plain.transform = sf::Transform::Identity;
    drawn.draw(shape, plain);
    drawn.setView(saved);
}

// With top (10.5, 20.5) and bottom (10.5, 22.5) the corners span x 10 to 11 and y 20 to 23, which
// is rows 20, 21 and 22. bottom.x is not read.
void appendPixelColumn(sf::VertexArray& triangles, sf::Vector2f top, sf::Vector2f bottom, sf::Color colour) {
    const float left = top.x - 0.5f;
    const float right = top.x + 0.5f;
    const float upper = top.y - 0.5f;
    const float lower = bottom.y + 0.5f;
    for (const sf::Vector2f corner : {sf::Vector2f{left, upper}, sf::Vector2f{right, upper}, sf::Vector2f{right, lower},
                                      sf::Vector2f{left, upper}, sf::Vector2f{right, lower}, sf::Vector2f{left, lower}})
        triangles.append(sf::Vertex{corner, colour});
}
