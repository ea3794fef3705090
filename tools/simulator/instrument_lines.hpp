// The text the simulated instrument sends: its channel values and the bursts of lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "simulator_options.hpp"

namespace simulator {

// The values of channels A to D, as they are written on the line.
using ChannelTexts = std::array<std::string, 4>;

// Four measurements that wander slowly around their own resting values, the way a real
// signal drifts: a small random step each burst, gently pulled back towards rest.
class DriftingChannels {
public:
    explicit DriftingChannels(std::uint32_t seed);
    ChannelTexts next();

private:
    std::mt19937 generator;
    std::array<double, 4> values;
};

// Fixed values that rise by one hundredth with every burst, written with two decimals
// ("-0.59", "-0.58", ...), so that each burst carries values of its own.
class CountingChannels {
public:
    // Values as parseHundredths takes them; empty when one is not of that form.
    static std::optional<CountingChannels> from(const std::vector<std::string>& values);
    ChannelTexts next();

private:
    std::array<std::int64_t, 4> hundredths{};
};

// Hundredths with two decimals: -58 gives "-0.58", 1200 gives "12.00".
std::string hundredthsText(std::int64_t hundredths);

// The text up to and with its n-th line feed, and the rest (all of it and nothing when it has
// fewer lines).
std::pair<std::string, std::string> splitAfterLine(const std::string& text, std::size_t n);

// The lines of a text, each with its line feed (a last piece without one too).
std::vector<std::string> linesOf(const std::string& text);

// The writes of one burst: one string for every kind but Split and PauseInLine, which have
// two. Garbage and noise bursts come from garbageLines and noiseBytes.
std::vector<std::string> composeBurst(BurstKind kind, const ChannelTexts& values);

// Eight lines of random bytes: a two-byte tag, an ESC byte where the number would be (so that
// no line reads as a number), then up to 24 random bytes of any value but the line feed, and
// "\r\n".
std::string garbageLines(std::mt19937& generator);

// Bytes of every value at random, line feeds included: no lines but by chance.
inline constexpr std::size_t noiseBytesPerBurst = 4096;
std::string noiseBytes(std::mt19937& generator);

// Turns the escapes \r, \n, \t, \\ and \xNN (two hex digits) of a command's text into
// their bytes; other backslashes stay as they are.
std::string unescapeText(const std::string& text);

}  // namespace simulator
