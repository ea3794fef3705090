#include "readings/volts_text.hpp"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatVolts(std::int32_t hundredths) {
    const std::int64_t value = hundredths;  // the magnitude of INT32_MIN does not fit in 32 bits
    const std::int64_t magnitude = value < 0 ? -value : value;
    const std::int64_t cents = magnitude % 100;
    return (value < 0 ? "-" : "") + std::to_string(magnitude / 100) + (cents < 10 ? ".0" : ".") +
           std::to_string(cents);
}

std::optional<std::int32_t> hundredthsOfVolts(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // At least one digit, a point, exactly two digits; no more than fits in 64 bits.
    if (digits.size() < 4 || digits.size() > 15 || digits[digits.size() - 3] != '.') return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == digits.size() - 3) continue;
        if (!isDigit(digits[i])) return std::nullopt;
        value = value * 10 + (digits[i] - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}
