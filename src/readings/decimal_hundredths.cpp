#include "readings/decimal_hundredths.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr std::uint64_t largestPositive = 2147483647u;
constexpr std::uint64_t largestNegative = 2147483648u;  // the magnitude of INT32_MIN
// No magnitude that fits has more digits than 2147483648.
constexpr std::int64_t mostResultDigits = 10;
// An exponent beyond this leaves a number of at most a few thousand digits either far out of
// range or below a hundredth, as a larger one would.
constexpr std::int64_t exponentCap = 1000000000;
// A hexadecimal magnitude below 2^40 times 100 fits in 64 bits; one above is out of range.
constexpr std::int64_t mostWholeBits = 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the text from the front; past its end it sees zero bytes, which end every number.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text(text) {}
    char peek(std::size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    void skip(std::size_t count = 1) { at += count; }
    std::size_t position() const { return at; }

private:
    std::string_view text;
    std::size_t at = 0;
};

// An exponent: the marker in either case, an optional sign and at least one digit; without
// the digit nothing is taken and the exponent is 0.
std::int64_t exponentAt(Cursor& cursor, char lowerMarker) {
    const char marker = cursor.peek();
    if (marker != lowerMarker && marker != lowerMarker - 'a' + 'A') return 0;
    const char sign = cursor.peek(1);
    const std::size_t digitsAt = sign == '+' || sign == '-' ? 2 : 1;
    if (!isDigit(cursor.peek(digitsAt))) return 0;
    cursor.skip(digitsAt);
    std::int64_t value = 0;
    for (; isDigit(cursor.peek()); cursor.skip()) value = std::min(value * 10 + (cursor.peek() - '0'), exponentCap);
    return sign == '-' ? -value : value;
}

// The digits of a decimal number from its first one that is not a zero: how many there are,
// and the first few, enough for any magnitude that fits.
class SignificantDigits {
public:
    void add(int digit) {
        if (count == 0 && digit == 0) return;
        if (kept < mostResultDigits) leading[kept++] = static_cast<char>(digit);
        ++count;
    }
    std::int64_t size() const { return count; }
    // The number the first n digits form (n at most mostResultDigits), zeros after the last.
    std::uint64_t firstDigits(std::int64_t n) const {
        std::uint64_t value = 0;
        for (std::int64_t i = 0; i < n; ++i) value = value * 10 + (i < kept ? leading[i] : 0);
        return value;
    }

private:
    char leading[mostResultDigits] = {};
    std::int64_t kept = 0;
    std::int64_t count = 0;
};

// Digits with an optional point and exponent, in hundredths: the point moves two places and
// the exponent further, and the digits left behind it are cut off.
std::optional<std::uint64_t> decimalHundredths(Cursor& cursor) {
    SignificantDigits digits;
    bool anyDigit = false;
    std::int64_t fractionDigits = 0;
    for (; isDigit(cursor.peek()); cursor.skip()) {
        digits.add(cursor.peek() - '0');
        anyDigit = true;
    }
    if (cursor.peek() == '.' && (anyDigit || isDigit(cursor.peek(1)))) {
        cursor.skip();
        for (; isDigit(cursor.peek()); cursor.skip(), ++fractionDigits) digits.add(cursor.peek() - '0');
        anyDigit = anyDigit || fractionDigits > 0;
    }
    if (!anyDigit) return std::nullopt;
    const std::int64_t pointShift = exponentAt(cursor, 'e') - fractionDigits + 2;
    const std::int64_t wholeDigits = digits.size() + pointShift;
    if (digits.size() == 0 || wholeDigits <= 0) return 0;
    if (wholeDigits > mostResultDigits) return std::nullopt;
    return digits.firstDigits(wholeDigits);
}

// floor(n * 100 / 2^shift) for n given as hexadecimal digits, most significant first; empty
// when it needs more than 63 bits.
std::optional<std::uint64_t> hundredfoldShiftedDown(const std::vector<std::uint8_t>& nibbles, std::uint64_t shift) {
    // Little-endian 32-bit limbs, one more than the digits need: room for the factor 100.
    std::vector<std::uint32_t> limbs((nibbles.size() * 4 + 31) / 32 + 1, 0);
    std::size_t bit = 0;
    for (auto nibble = nibbles.rbegin(); nibble != nibbles.rend(); ++nibble, bit += 4)
        limbs[bit / 32] |= static_cast<std::uint32_t>(*nibble) << (bit % 32);
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
        const std::uint64_t product = static_cast<std::uint64_t>(limb) * 100 + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    std::uint64_t value = 0;
    const std::uint64_t totalBits = limbs.size() * 32;
    for (std::uint64_t at = shift; at < totalBits; ++at) {
        if (((limbs[at / 32] >> (at % 32)) & 1u) == 0) continue;
        if (at - shift >= 63) return std::nullopt;
        value |= std::uint64_t{1} << (at - shift);
    }
    return value;
}

// "0x" (already passed), hexadecimal digits with an optional point and binary exponent.
std::optional<std::uint64_t> hexadecimalHundredths(Cursor& cursor) {
    std::vector<std::uint8_t> nibbles;  // from the first one that is not zero
    std::int64_t fractionDigits = 0;
    const auto take = [&](int digit) {
        if (!nibbles.empty() || digit != 0) nibbles.push_back(static_cast<std::uint8_t>(digit));
    };
    for (; hexDigitValue(cursor.peek()) >= 0; cursor.skip()) take(hexDigitValue(cursor.peek()));
    if (cursor.peek() == '.') {
        cursor.skip();
        for (; hexDigitValue(cursor.peek()) >= 0; cursor.skip(), ++fractionDigits) take(hexDigitValue(cursor.peek()));
    }
    const std::int64_t power = exponentAt(cursor, 'p') - 4 * fractionDigits;
    if (nibbles.empty()) return 0;
    if (power < 0) return hundredfoldShiftedDown(nibbles, static_cast<std::uint64_t>(-power));

    std::int64_t bits = 4 * static_cast<std::int64_t>(nibbles.size() - 1);
    for (int top = nibbles.front(); top != 0; top >>= 1) ++bits;
    if (bits + power > mostWholeBits) return std::nullopt;
    std::uint64_t value = 0;
    for (const std::uint8_t nibble : nibbles) value = value << 4 | nibble;
    return (value << power) * 100;
}

// "0x" followed by a hexadecimal digit, or by a point and one: otherwise the "0" is a decimal
// number of its own.
bool startsHexadecimal(const Cursor& cursor) {
    if (cursor.peek() != '0' || (cursor.peek(1) != 'x' && cursor.peek(1) != 'X')) return false;
    return hexDigitValue(cursor.peek(2)) >= 0 || (cursor.peek(2) == '.' && hexDigitValue(cursor.peek(3)) >= 0);
}

}  // namespace

LeadingNumber leadingNumberOf(std::string_view text) {
    Cursor cursor(text);
    while (isSpace(cursor.peek())) cursor.skip();
    const bool negative = cursor.peek() == '-';
    if (negative || cursor.peek() == '+') cursor.skip();
    std::optional<std::uint64_t> magnitude;
    if (startsHexadecimal(cursor)) {
        cursor.skip(2);
        magnitude = hexadecimalHundredths(cursor);
    } else {
        magnitude = decimalHundredths(cursor);
    }
    LeadingNumber number;
    number.length = std::min(cursor.position(), text.size());
    if (!magnitude || *magnitude > (negative ? largestNegative : largestPositive)) return number;
    const auto value = static_cast<std::int64_t>(*magnitude);
    number.hundredths = static_cast<std::int32_t>(negative ? -value : value);
    return number;
}

std::optional<std::int32_t> hundredthsOf(std::string_view text) { return leadingNumberOf(text).hundredths; }
