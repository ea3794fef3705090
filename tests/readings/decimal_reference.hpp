// An exact reference for the hundredths of a decimal number, worked out on its digits as text:
// the point is moved by moving characters, and nothing is ever held in a binary fraction.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace decimal_reference {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// number is exactly [+-] digits [. digits] [(e|E) [+-] digits], with a digit in the mantissa.
// Gives its value times 100 with the digits behind the point cut off, or nothing when that
// does not fit std::int32_t.
inline std::optional<std::int32_t> hundredths(const std::string& number) {
    std::size_t at = 0;
    const bool negative = !number.empty() && number[0] == '-';
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) ++at;

    std::string digits;  // the mantissa without its point
    for (; at < number.size() && isDigit(number[at]); ++at) digits += number[at];
    long long point = static_cast<long long>(digits.size());  // digits in front of the point
    if (at < number.size() && number[at] == '.')
        for (++at; at < number.size() && isDigit(number[at]); ++at) digits += number[at];

    long long exponent = 0;
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < number.size() && number[at] == '-';
        if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
        for (; at < number.size() && isDigit(number[at]); ++at)
            exponent = std::min(exponent * 10 + (number[at] - '0'), 1000000000LL);
        if (negativeExponent) exponent = -exponent;
    }

    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    point += exponent + 2;  // hundredths
    if (zero || point <= 0) return 0;
    const auto size = static_cast<long long>(digits.size());
    if (point > size + 12) return std::nullopt;  // a nonzero digit with more than 12 digits behind it
    std::string whole = digits.substr(0, static_cast<std::size_t>(std::min(point, size)));
    if (point > size) whole.append(static_cast<std::size_t>(point - size), '0');
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));

    const std::string limit = negative ? "2147483648" : "2147483647";
    if (whole.size() > limit.size() || (whole.size() == limit.size() && whole > limit)) return std::nullopt;
    const long long magnitude = whole.empty() ? 0 : std::stoll(whole);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace decimal_reference
