/*
 * Works out which fractions of the window the evenly scaled picture covers, then builds the SFML
 * view with them as its viewport.
 */
#include "panel/window_fit.hpp"

#include <algorithm>

#include "panel/sfml_compat.hpp"

ViewportFractions letterboxFractions(sf::Vector2f pictureSize, sf::Vector2u windowSize) {
    // The default fractions cover the whole window, and returning here keeps zero out of the
    // divisions below.
    if (windowSize.x == 0 || windowSize.y == 0 || pictureSize.x <= 0.f || pictureSize.y <= 0.f) return {};
    const sf::Vector2f window(static_cast<float>(windowSize.x), static_cast<float>(windowSize.y));
    // The tighter side sets the scale: 800x400 in a 1000x1000 window gives min(1.25, 2.5) = 1.25,
    // so width 1, height 0.5 and top 0.25.
    const float scale = std::min(window.x / pictureSize.x, window.y / pictureSize.y);
    const float width = pictureSize.x * scale / window.x;
    const float height = pictureSize.y * scale / window.y;
    return {(1.f - width) / 2.f, (1.f - height) / 2.f, width, height};
}

sf::View letterboxView(sf::Vector2f pictureSize, sf::Vector2u windowSize) {
    sf::View view(sfml_compat::makeRect({0.f, 0.f}, pictureSize));
    const ViewportFractions part = letterboxFractions(pictureSize, windowSize);
    view.setViewport(sfml_compat::makeRect({part.left, part.top}, {part.width, part.height}));
    return view;
}
