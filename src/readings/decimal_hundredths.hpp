// The number at the start of an instrument's text, in hundredths, read exactly from its digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Skips leading white space, then takes the longest prefix that forms a number as the C
// library's floating-point conversion does: an optional sign, then decimal digits with an
// optional "." and an optional exponent ("105e-2"), or "0x" and hexadecimal digits with an
// optional "." and binary exponent ("0x1p4"). What follows the number is ignored; a zero byte
// ends it. The value is taken exactly, times 100, with further digits cut toward zero:
// "2.10" gives 210, "-0.009" gives 0. Empty when no number starts the text (an infinity or a
// NaN included) or when the hundredths do not fit std::int32_t.
std::optional<std::int32_t> hundredthsOf(std::string_view text);

// The number hundredthsOf reads, and where it ends: the bytes it takes from the start of the
// text, its leading white space included. What follows is for the caller to judge.
struct LeadingNumber {
    std::optional<std::int32_t> hundredths;
    std::size_t length = 0;
};

LeadingNumber leadingNumberOf(std::string_view text);
