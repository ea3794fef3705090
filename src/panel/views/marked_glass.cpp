/*
 * Draws the current view first and then one right-aligned line of mode marks over it, composed
 * afresh at each draw from the recording callback and the modes.
 */
#include "panel/views/marked_glass.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <cmath>
#include <string>

#include "panel/sfml_compat.hpp"

namespace {

constexpr float marksRight = 684.f;
constexpr float marksTop = 378.f;  // below the trend's time axis
constexpr unsigned markSize = 13;
const sf::Color markColour(255, 210, 90);

}  // namespace

void MarkedGlass::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    target.draw(views, states);
    std::string marks;
    // An empty std::function throws when called, so it is tested before it is asked.
    if (recording && recording()) marks += "REC";
    if (modes.relative()) marks += marks.empty() ? "REL" : "  REL";
    if (modes.held()) marks += marks.empty() ? "HOLD" : "  HOLD";
    if (marks.empty()) return;
    sf::Text text = sfml_compat::makeText(font);
    text.setString(marks);
    text.setCharacterSize(markSize);
    text.setFillColor(markColour);
    // A width of 80.3 puts the left edge at 603.7, rounded to 604 so that the glyphs start on a
    // whole pixel.
    text.setPosition({std::round(marksRight - sfml_compat::rectSize(text.getLocalBounds()).x), marksTop});
    target.draw(text, states);
}
