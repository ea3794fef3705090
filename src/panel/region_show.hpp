// Shows a part of the frame drawn: copies a rectangle of the window's back buffer to the screen
// and leaves the back buffer as it is, so that the next frame needs to draw only what changed
// (the glass over its piece of the panel picture). Where the platform has no such copy, each
// frame is drawn whole and shown with display().
#pragma once

#include <SFML/Graphics/RenderWindow.hpp>

// A rectangle of window pixels, from the top left.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class RegionShow {
public:
    // Looks for the copy on the window's OpenGL context (made active here).
    explicit RegionShow(sf::RenderWindow& window);

    bool available() const { return copy != nullptr; }

    // Shows this rectangle of what was drawn. Only when available().
    void show(sf::RenderWindow& window, const PixelRect& pixels) const;

private:
    using Copy = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    Copy copy = nullptr;
};
