/*
 * Draws the tail of the kept lines as rows of two texts, the arrival time and then the line itself
 * in a colour that tells whether it could be read. Nothing is stored between draws: the rows come
 * straight from the shared line store, whose version serves as the picture stamp.
 */
#include "panel/views/lines_view.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <string>

#include "panel/glass_text.hpp"
#include "panel/sfml_compat.hpp"

namespace {

constexpr float left = 186.f;
constexpr float top = 84.f;
constexpr float lineHeight = 15.f;
constexpr std::size_t columns = 70;  // 7 pixels a character from x = 186 to the glass's edge
const sf::Color timeColour(140, 160, 150);
const sf::Color lineColour(225, 235, 228);
const sf::Color unreadableColour(255, 110, 90);

void drawText(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::u32string& text,
              sf::Vector2f at, sf::Color colour) {
    sf::Text label = sfml_compat::makeText(font);
    label.setString(sf::String::fromUtf32(text.begin(), text.end()));
    label.setCharacterSize(12);
    label.setFillColor(colour);
    label.setPosition(at);
    target.draw(label, states);
}

}  // namespace

void LinesView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    const auto& kept = lines.lines();
    const std::size_t shown = std::min(kept.size(), glassLineCount);
    // The newest line at the bottom; fewer lines than the glass holds start at the top.
    float y = top;
    // With 25 lines kept and 19 shown, i runs from 6 to 24, oldest to newest.
    for (std::size_t i = kept.size() - shown; i < kept.size(); ++i, y += lineHeight) {
        const ArrivedLine& line = kept[i];
        const std::string time = line.time + " ";
        drawText(target, states, font, decodeUtf8(time), {left, y}, timeColour);
        const std::string text = line.unreadable ? line.text + "  <- unreadable" : line.text;
        // The time takes its share of the 70 columns: nine characters leave 61 for the text, which
        // then starts at 186 + 63 = 249. The subtraction is unsigned, so the time must stay
        // shorter than the row.
        const std::u32string fitted = fitLinesToColumns(decodeUtf8(text), columns - time.size());
        drawText(target, states, font, fitted, {left + 7.f * static_cast<float>(time.size()), y},
                 line.unreadable ? unreadableColour : lineColour);
    }
}
