// Reading UTF-8 one sequence at a time: shared by the console's escaping and the display's
// decoding of device text.
#pragma once

#include <cstddef>
#include <string_view>

// The sequence that starts at text[at]. A well-formed character (an ASCII byte included)
// takes all its bytes. A malformed one (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short) takes its longest beginning
// that could still have been well-formed, at least one byte, so that reading goes on at the
// byte that broke it.
struct Utf8Sequence {
    std::size_t length = 1;
    bool wellFormed = false;
    char32_t code = 0;  // the character, when well-formed
};

Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at);
