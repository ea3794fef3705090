// The glass as drawn while linked: the view shown, and "REC", "REL" and "HOLD" in its lower
// right corner while they are on, whichever view is shown.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/Font.hpp>
#include <functional>

#include "panel/views/glass_modes.hpp"
#include "panel/views/view_set.hpp"

class MarkedGlass : public sf::Drawable {
public:
    // Everything stays owned by the caller.
    // recording, when given, tells whether W's recording is on.
    MarkedGlass(const ViewSet& views, const GlassModes& modes, const sf::Font& font,
                std::function<bool()> recording = {})
        : views(views), modes(modes), font(font), recording(std::move(recording)) {}

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const ViewSet& views;
    const GlassModes& modes;
    const sf::Font& font;
    std::function<bool()> recording;
};
