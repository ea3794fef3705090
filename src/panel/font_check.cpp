#include "panel/font_check.hpp"

#include "panel/sfml_compat.hpp"

bool fontDrawsCharacters(const sf::Font& font, const std::string& characters, unsigned characterSize) {
    for (const char c : characters) {
        const sf::Glyph& glyph = font.getGlyph(static_cast<unsigned char>(c), characterSize, false);
        // The space is all advance; a printing character needs a shape, not an advance (the
        // seven-segment point takes no room of its own).
        const sf::Vector2f shape = sfml_compat::rectSize(glyph.bounds);
        if (c == ' ' ? !(glyph.advance > 0.f) : !(shape.x > 0.f && shape.y > 0.f)) return false;
    }
    return true;
}

std::string printableAscii() {
    std::string characters;
    for (char c = ' '; c <= '~'; ++c) characters += c;
    return characters;
}
