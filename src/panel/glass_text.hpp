// Text as the display glass shows it: device bytes decoded as UTF-8, and lines cut to the
// glass's width in characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Shown in place of a byte sequence that is not UTF-8 and of a control character.
inline constexpr char32_t replacementCharacter = U'\uFFFD';
// Ends a line that was cut.
inline constexpr char32_t ellipsis = U'\u2026';

// The characters of UTF-8 bytes. Every byte that does not belong to a well-formed sequence
// (a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF)
// and every sequence cut short gives one replacementCharacter; decoding goes on after it.
std::u32string decodeUtf8(const std::string& bytes);

// The text with each line (lines end at "\n") cut to `columns` characters, a cut line
// ending in the ellipsis. Every character takes one column of the monospaced font, except
// "\r", which SFML does not draw; control characters, which would move the pen or draw
// nothing, are shown as replacementCharacter.
std::u32string fitLinesToColumns(const std::u32string& text, std::size_t columns);

// One line of UTF-8 broken at blanks into pieces of at most `columns` characters; a word
// wider than that stays whole (fitLinesToColumns then cuts it).
std::vector<std::string> wrapLineAtBlanks(const std::string& line, std::size_t columns);

// UTF-8 text as the glass shows it: each line ("\n") wrapped at blanks, then fitted to the
// columns. A message keeps its end (the reason, say) where a cut would lose it.
std::u32string wrapToGlass(const std::string& text, std::size_t columns);
