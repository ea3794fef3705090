// The text the simulated instrument sends: its channel values and the bursts of lines.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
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

// The writes of one burst: one string for every kind but Split and PauseInLine, which have
// two. Garbage bursts come from garbageLines.
std::vector<std::string> composeBurst(BurstKind kind, const ChannelTexts& values);

// Eight lines of random bytes: a two-byte tag, an ESC byte where the number would be (so that
// no line reads as a number), then up to 24 random bytes of any value but the line feed, and
// "\r\n".
std::string garbageLines(std::mt19937& generator);

// Turns the escapes \r, \n, \t, \\ and \xNN (two hex digits) of a command's text into
// their bytes; other backslashes stay as they are.
std::string unescapeText(const std::string& text);

}  // namespace simulator
