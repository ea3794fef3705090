// Text as the display glass shows it: device bytes decoded as UTF-8, and lines cut to the
// glass's width in characters.
#pragma once

#include <cstddef>
#include <string>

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
