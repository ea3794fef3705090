// Whether a loaded font can draw what the panel shows with it. A damaged font file (one cut
// short, say) may still open, and then gives empty glyphs: a blank readout.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <string>

// True when every character of characters has a glyph at characterSize: a shape, or for the
// space an advance.
bool fontDrawsCharacters(const sf::Font& font, const std::string& characters, unsigned characterSize);

// Printable ASCII, from the space to the tilde: what the status line may show.
std::string printableAscii();
