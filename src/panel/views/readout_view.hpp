// The seven-segment readout of the four channels with their unit column; under REL or HOLD the
// values the modes give, and HI or LO beside a channel outside its limit band (as the modes
// place it, with the dead band).
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Text.hpp>

#include "panel/views/glass_modes.hpp"
#include "panel/views/glass_view.hpp"
#include "measure/limit_band.hpp"

class ReadoutView : public GlassView {
public:
    // Everything stays owned by the caller; the frame loop writes the source's readout text,
    // which is drawn as it is while the glass is live and absolute.
    ReadoutView(const sf::Text& readout, const sf::Text& units, const GlassModes& modes, const sf::Font& markFont)
        : readout(readout), units(units), modes(modes), markFont(markFont) {}

    std::uint64_t pictureStamp() const override { return modes.version(); }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const sf::Text& readout;
    const sf::Text& units;
    const GlassModes& modes;
    const sf::Font& markFont;
};

// "HI" above the band, "LO" below it, "" within it.
const char* limitMark(BandPlace place);
