// Command-line options of the instrument simulator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simulator {

// The kinds of burst the simulator can send.
enum class BurstKind {
    Regular,    // four lines, A to D
    BadLine,    // the third line carries no number
    FiveLines,  // a fifth line after the four
    Split,      // the four lines in two writes with a pause between them
    PauseInLine,  // the same, cut inside the first line, so the second write holds four line ends
    Garbage,      // eight lines of random bytes, each with an ESC where its number would be
};

struct Options {
    double rateHz = 10.0;
    // Fixed channel values as typed (sent verbatim); empty means drifting values.
    std::vector<std::string> fixedValues;
    bool silent = false;
    // With a fault kind, every faultEvery-th burst is of that kind.
    BurstKind fault = BurstKind::Regular;
    std::uint32_t faultEvery = 2;
    // Close the pseudo-terminal after this many bursts (0: never).
    std::uint32_t hangupAfter = 0;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    // Take commands from standard input; its end ends the simulator.
    bool commands = false;
    bool help = false;
};

// The outcome of parsing: the options, or the reason they were refused.
struct ParseResult {
    std::optional<Options> options;
    std::string error;
};

ParseResult parseOptions(const std::vector<std::string>& arguments);

// Splits "a,b,c,d" into four values that each read fully as a finite number.
// Returns nothing when that is not so.
std::optional<std::vector<std::string>> parseValueList(const std::string& text);

const char* usageText();

}  // namespace simulator
