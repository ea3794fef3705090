/*
 * Holds one line with an end time and paints it as a dark band until then; a new line replaces the
 * old one and starts the time afresh.
 */
#include "panel/glass_notice.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>

#include "panel/glass_text.hpp"
#include "panel/sfml_compat.hpp"

namespace {

// A band across the foot of the glass, in DejaVuSansMono at size 12 (7 pixels a character).
constexpr float bandLeft = 180.f;
constexpr float bandTop = 379.f;
constexpr float bandWidth = 500.f;
constexpr float bandHeight = 15.f;
// The text starts 6 pixels into the band, so 69 characters of 7 pixels end at 489 of its 500.
constexpr std::size_t bandColumns = 69;

}  // namespace

void GlassNotice::show(const std::string& line, Clock::time_point now) {
    // Decoding comes first so that the columns count characters, not UTF-8 bytes.
    text = fitLinesToColumns(decodeUtf8(line), bandColumns);
    until = now + shownFor;
}

void GlassNotice::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    if (!shown()) return;
    sf::RectangleShape band({bandWidth, bandHeight});
    band.setPosition({bandLeft, bandTop});
    band.setFillColor(sf::Color(10, 20, 15));
    target.draw(band, states);
    sf::Text label = sfml_compat::makeText(font);
    label.setString(sf::String::fromUtf32(text.begin(), text.end()));
    label.setCharacterSize(12);
    label.setFillColor(sf::Color(230, 235, 230));
    label.setPosition({bandLeft + 6.f, bandTop + 1.f});
    target.draw(label, states);
}
