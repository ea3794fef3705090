// The seven-segment readout of the four channels with their unit column, as it always was.
#pragma once

#include <SFML/Graphics/Text.hpp>

#include "glass_view.hpp"

class ReadoutView : public GlassView {
public:
    // The texts stay owned by the caller; the frame steps write the readout text.
    ReadoutView(const sf::Text& readout, const sf::Text& units) : readout(readout), units(units) {}

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override {
        target.draw(readout, states);
        target.draw(units, states);
    }

    const sf::Text& readout;
    const sf::Text& units;
};
