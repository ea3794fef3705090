// libFuzzer target: the readings from arbitrary bytes.
// - The number of every line (and of the bytes as one text) is checked against an exact
//   reference: the C library's conversion says where the number ends, and decimal arithmetic
//   on its text (tests/readings/decimal_reference.hpp), or 128-bit integers for hexadecimal
//   digits, give its hundredths.
// - The bytes go through the assembler in one read and cut into two: the same readings either
//   way while no line of another tag brings a value (those count per read), the unfinished
//   line never beyond its limit, and console lines of plain UTF-8 (nothing that acts on a
//   terminal, no byte that is not UTF-8).
// Any difference, crash or undefined behaviour aborts.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "readings/channel_decoder.hpp"
#include "readings/decimal_hundredths.hpp"
#include "decimal_reference.hpp"
#include "text/plain_text.hpp"
#include "readings/reading_assembler.hpp"

namespace {

using Hundredths = std::optional<std::int32_t>;

bool startsWithWord(const std::string& text, std::size_t at, const char* word) {
    for (std::size_t i = 0; word[i] != '\0'; ++i, ++at)
        if (at >= text.size() || (text[at] | 0x20) != word[i]) return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// number: [sign] 0x hex digits [. hex digits] [p [sign] digits], as the C library took it.
// Nothing to compare (false) when more than 16 hexadecimal digits carry the value.
bool hexadecimalReference(const std::string& number, Hundredths& expected) {
    std::size_t at = 0;
    const bool negative = number[0] == '-';
    if (number[0] == '-' || number[0] == '+') ++at;
    at += 2;  // "0x"
    std::string digits;
    long long fractionDigits = 0;
    for (; at < number.size() && hexValue(number[at]) >= 0; ++at) digits += number[at];
    if (at < number.size() && number[at] == '.')
        for (++at; at < number.size() && hexValue(number[at]) >= 0; ++at, ++fractionDigits) digits += number[at];
    long long power = 0;
    if (at < number.size() && (number[at] | 0x20) == 'p') {
        const bool negativePower = number[at + 1] == '-';
        for (at += number[at + 1] == '-' || number[at + 1] == '+' ? 2 : 1; at < number.size(); ++at)
            power = std::min(power * 10 + (number[at] - '0'), 1000000000LL);
        if (negativePower) power = -power;
    }
    power -= 4 * fractionDigits;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        power += 4;
    }
    if (digits.size() > 16) return false;
    unsigned __int128 value = 0;
    for (const char c : digits) value = value * 16 + static_cast<unsigned>(hexValue(c));
    value *= 100;
    const unsigned __int128 limit = negative ? 2147483648u : 2147483647u;
    if (value == 0 || power <= -128) {
        expected = 0;
        return true;
    }
    if (power > 0) {
        if (power > 40) {
            expected.reset();
            return true;
        }
        value <<= power;
    } else {
        value >>= -power;
    }
    if (value > limit) expected.reset();
    else expected = static_cast<std::int32_t>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
    return true;
}

// The hundredths the text should give; false when the reference has nothing to compare.
bool referenceHundredths(const std::string& text, Hundredths& expected) {
    const char* const begin = text.c_str();  // the conversion stops at a zero byte, as the reader does
    char* end = nullptr;
    std::strtod(begin, &end);  // only where the number ends: its syntax is the library's
    expected.reset();
    if (end == begin) return true;
    std::string number(begin, static_cast<std::size_t>(end - begin));
    number.erase(0, number.find_first_not_of(" \t\n\v\f\r"));
    const std::size_t unsignedAt = number[0] == '-' || number[0] == '+' ? 1 : 0;
    if (startsWithWord(number, unsignedAt, "inf") || startsWithWord(number, unsignedAt, "nan")) return true;
    if (startsWithWord(number, unsignedAt, "0x")) return hexadecimalReference(number, expected);
    expected = decimal_reference::hundredths(number);
    return true;
}

void checkNumber(const std::string& text) {
    Hundredths expected;
    if (!referenceHundredths(text, expected)) return;
    const Hundredths read = hundredthsOf(text);
    if (read == expected) return;
    std::cerr << "text <<" << text << ">>: read " << (read ? std::to_string(*read) : "none") << ", expected "
              << (expected ? std::to_string(*expected) : "none") << '\n';
    std::abort();
}

// Whether a whole line of another tag brings a value: such lines count per read.
bool holdsUntaggedValue(const std::string& bytes) {
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.size() >= shortestDecodedLine && line.size() <= LineJoiner::longestLine &&
            channelOfLine(line) == untaggedLine && hundredthsOf(line.substr(2)))
            return true;
    }
    return false;
}

using Readings = std::vector<std::array<std::int32_t, channelCount>>;

Readings assemble(const std::string& bytes, const std::vector<std::size_t>& cuts, std::string& console) {
    std::ostringstream captured;
    std::streambuf* const previous = std::cout.rdbuf(captured.rdbuf());
    ReadingAssembler assembler;
    Readings readings;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
        ReadResult read{std::vector<char>(bytes.begin() + from, bytes.begin() + to), static_cast<std::int32_t>(to - from)};
        read.firstSinceConnect = i == 0;
        for (const CompleteReading& reading : assembler.feed(read, std::chrono::system_clock::time_point{}).readings)
            readings.push_back(reading.hundredths);
        if (assembler.heldLineBytes() > LineJoiner::longestLine) std::abort();
        from = to;
    }
    reportAllHeldBackReadingErrors();  // each input on its own
    std::cout.rdbuf(previous);
    console += captured.str();
    return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkNumber(bytes);
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        if (end - start > 2) checkNumber(bytes.substr(start + 2, end - start - 2));
        start = end + 1;
    }

    std::string console;
    const Readings whole = assemble(bytes, {}, console);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const Readings cutInTwo = assemble(bytes, {cut}, console);
    std::string consoleLines = console;
    std::replace(consoleLines.begin(), consoleLines.end(), '\n', ' ');
    const bool terminalSafe = isPlainText(consoleLines);
    if (!terminalSafe) {
        std::cerr << "console bytes that act on a terminal or are not UTF-8:\n" << console;
        std::abort();
    }
    if (whole != cutInTwo && !holdsUntaggedValue(bytes)) {
        std::cerr << "cut at " << cut << ": " << whole.size() << " readings whole, " << cutInTwo.size() << " cut\n";
        std::abort();
    }
    return 0;
}
