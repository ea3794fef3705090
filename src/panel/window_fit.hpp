// The panel picture in a window of any size: scaled evenly to fill as much as it can, centred,
// with black bars at the sides or at the top and bottom, so that round keys stay round. A
// press is mapped through the same view, so it lands on the key drawn under it.
#pragma once

#include <SFML/Graphics/View.hpp>
#include <SFML/System/Vector2.hpp>

// The part of the window that shows the picture, as fractions of the window's width and
// height (an SFML view's viewport).
struct ViewportFractions {
    float left = 0.f;
    float top = 0.f;
    float width = 1.f;
    float height = 1.f;
};

// The largest centred part of a windowSize window with the aspect ratio of pictureSize. A
// window of no width or height gets the whole viewport (there is nothing to show anyway).
ViewportFractions letterboxFractions(sf::Vector2f pictureSize, sf::Vector2u windowSize);

// The view that shows the whole picture (0,0 to pictureSize) so in a windowSize window.
sf::View letterboxView(sf::Vector2f pictureSize, sf::Vector2u windowSize);
