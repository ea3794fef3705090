// Plain text: what may pass from outside (instrument lines, device names) as it is, and what
// a line must be to be read at all.
#pragma once

#include <string_view>

#include "text/utf8_sequence.hpp"

// A well-formed character that does nothing to a terminal: not a control character (C0, DEL,
// C1), but tab and carriage return, which a line may hold as white space.
bool isPlainCharacter(const Utf8Sequence& sequence);

// Well-formed UTF-8 made only of plain characters.
bool isPlainText(std::string_view text);
