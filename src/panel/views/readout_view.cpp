/*
 * Draws the readout text, the units, and a limit mark beside each channel that stands outside its
 * band. The frame loop's text is used as it is until REL or HOLD is on; then a copy gets the text
 * composed from the modes. The marks are placed by walking that text line by line.
 */
#include "panel/views/readout_view.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <string>

#include "readings/channel_readout.hpp"
#include "panel/sfml_compat.hpp"

namespace {

constexpr float markLeft = 530.f;  // right of the unit column
constexpr unsigned markSize = 22;
const sf::Color markColour(255, 90, 70);

}  // namespace

const char* limitMark(BandPlace place) {
    switch (place) {
        case BandPlace::above: return "HI";
        case BandPlace::below: return "LO";
        case BandPlace::within: return "";
    }
    return "";
}

void ReadoutView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    const bool changed = modes.relative() || modes.held();
    // A copy, because the caller's text must keep the live string.
    sf::Text shown(readout);
    if (changed) shown.setString(composeReadout(modes.shown()));
    target.draw(shown, states);
    target.draw(units, states);

    // Each channel's line starts with its tag, "C1".."C4": the mark stands on that line.
    const std::string text = shown.getString().toAnsiString();
    std::size_t lineStart = 0;
    for (std::size_t channel = 0; channel < channelCount && lineStart < text.size(); ++channel) {
        // A channel without a value keeps its last place in the modes, so the value is checked
        // first; otherwise an old HI or LO would stay beside an empty reading.
        const std::string mark = modes.shownAbsolute()[channel] ? limitMark(modes.shownPlace(channel)) : "";
        if (!mark.empty()) {
            // Offsets in text serve as character indices of shown, which holds while each
            // character takes one byte.
            const sf::Vector2f at = shown.findCharacterPos(lineStart);
            sf::Text label = sfml_compat::makeText(markFont);
            label.setString(mark);
            label.setCharacterSize(markSize);
            label.setFillColor(markColour);
            label.setPosition({markLeft, at.y + 24.f});
            target.draw(label, states);
        }
        const std::size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) break;
        lineStart = end + 1;
    }
}
