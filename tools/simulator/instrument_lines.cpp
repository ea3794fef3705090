/*
 * Composes the bytes of a burst and holds the number sources behind it. A source's `next()` gives
 * four texts, and `composeBurst()` turns them into tagged lines, cut into one or two writes. Both
 * sources advance on each `next()` call, so a caller takes the texts once per burst. The random
 * bursts bypass the sources and draw from a generator that the caller owns. The other functions
 * cut, join or decode text without keeping state.
 */
#include "instrument_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace simulator {
namespace {

constexpr std::array<double, 4> restingValues{1.234, 3.300, -0.500, 12.000};
constexpr double stepSize = 0.004;
// Each burst closes 2 % of the distance to rest: a value 0.1 too high falls by 0.002 on average,
// before the random step. Together with `stepSize` this keeps the wander to a spread of about
// 0.02.
constexpr double pullBack = 0.02;
constexpr std::array<char, 4> tags{'A', 'B', 'C', 'D'};

// The cast is needed because `isxdigit` is undefined for negative values, which a plain `char`
// above 0x7F can have.
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string line(char tag, const std::string& value) { return std::string{tag, ' '} + value + "\r\n"; }

std::string fourLines(const ChannelTexts& values, int badChannel = -1) {
    std::string text;
    for (int channel = 0; channel < 4; ++channel)
        text += line(tags[channel], channel == badChannel ? "ERR" : values[channel]);
    return text;
}

}  // namespace

DriftingChannels::DriftingChannels(std::uint32_t seed) : generator(seed), values(restingValues) {}

ChannelTexts DriftingChannels::next() {
    std::normal_distribution<double> step(0.0, stepSize);
    ChannelTexts texts;
    for (std::size_t channel = 0; channel < values.size(); ++channel) {
        double& value = values[channel];
        // The unrounded value is kept and only its text is rounded, so steps smaller than 0.001
        // still add up over several bursts.
        value += step(generator) + pullBack * (restingValues[channel] - value);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", value);
        texts[channel] = buffer;
    }
    return texts;
}

std::optional<CountingChannels> CountingChannels::from(const std::vector<std::string>& values) {
    // All or nothing: a count other than four, or one value that does not parse, yields no source
    // at all.
    if (values.size() != 4) return std::nullopt;
    CountingChannels channels;
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const auto value = parseHundredths(values[channel]);
        if (!value) return std::nullopt;
        channels.hundredths[channel] = *value;
    }
    return channels;
}

ChannelTexts CountingChannels::next() {
    ChannelTexts texts;
    // The increment comes after the text is made, so the first burst shows the starting values
    // themselves.
    for (std::size_t channel = 0; channel < 4; ++channel) texts[channel] = hundredthsText(hundredths[channel]++);
    return texts;
}

std::string hundredthsText(std::int64_t hundredths) {
    // The sign is written apart from the digits because integer division would lose it: -58 / 100
    // is 0, which would print without its minus.
    const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", hundredths < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
    return buffer;
}

std::pair<std::string, std::string> splitAfterLine(const std::string& text, std::size_t n) {
    // `cut` is the start of the first line not yet counted. For "a\nb\nc\n" and n = 2 it goes 0,
    // 2, 4, giving "a\nb\n" and "c\n"; n = 0 leaves everything in the second part.
    std::size_t cut = 0;
    for (std::size_t line = 0; line < n; ++line) {
        const std::size_t end = text.find('\n', cut);
        if (end == std::string::npos) return {text, ""};
        cut = end + 1;
    }
    return {text.substr(0, cut), text.substr(cut)};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::vector<std::string> composeBurst(BurstKind kind, const ChannelTexts& values) {
    switch (kind) {
    case BurstKind::BadLine:
        // Index 2 is channel C, whose value becomes "ERR" while its tag and line end stay regular.
        return {fourLines(values, 2)};
    case BurstKind::FiveLines:
        return {fourLines(values) + line('E', values[0])};
    case BurstKind::Split: {
        // Cut inside the second line, after its tag and the value's first character.
        const std::string text = fourLines(values);
        const std::size_t secondLine = text.find('\n') + 1;
        // With "A 1.234\r\nB 3.300\r\n" the second line starts at 9 and the cut falls at 12, so
        // the first write ends in "B 3". The limit at '\r' keeps the cut inside the line when the
        // value is empty.
        const std::size_t cut = std::min(secondLine + 3, text.find('\r', secondLine));
        return {text.substr(0, cut), text.substr(cut)};
    }
    case BurstKind::PauseInLine: {
        const std::string text = fourLines(values);
        const std::size_t cut = std::min<std::size_t>(3, text.find('\r'));  // after "A " and one character
        return {text.substr(0, cut), text.substr(cut)};
    }
    case BurstKind::Garbage:  // garbageLines and noiseBytes make those
    case BurstKind::Noise:
    case BurstKind::Regular:
        break;
    }
    return {fourLines(values)};
}

std::string garbageLines(std::mt19937& generator) {
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::string text;
    for (int line = 0; line < 8; ++line) {
        text += "G \x1b";
        for (int i = length(generator); i > 0; --i) {
            const char byte = static_cast<char>(byteValue(generator));
            // A random line feed would end the line early and break the count of eight, so it is
            // replaced. A random '\r' may stay.
            text += byte == '\n' ? '?' : byte;
        }
        text += "\r\n";
    }
    return text;
}

std::string noiseBytes(std::mt19937& generator) {
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::string bytes(noiseBytesPerBurst, '\0');
    for (char& byte : bytes) byte = static_cast<char>(byteValue(generator));
    return bytes;
}

std::string unescapeText(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash at the very end has nothing to escape and is kept as a plain character.
        if (c != '\\' || i + 1 == text.size()) {
            bytes += c;
            continue;
        }
        const char next = text[i + 1];
        if (next == 'r') bytes += '\r';
        else if (next == 'n') bytes += '\n';
        else if (next == 't') bytes += '\t';
        else if (next == '\\') bytes += '\\';
        else if (next == 'x' && i + 3 < text.size() && isHexDigit(text[i + 2]) && isHexDigit(text[i + 3])) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Skips the two hex digits here; the shared `++i` below skips the 'x' and the loop's
            // own step the backslash, four characters in all for "\x41".
            i += 2;
        } else {
            // An unknown escape keeps its backslash, and the character after it is then read on
            // its own in the next round.
            bytes += c;
            continue;
        }
        ++i;
    }
    return bytes;
}

}  // namespace simulator
