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
    Noise,        // random bytes of every value, line feeds included: a wrong baud rate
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
    // How the bursts at the rate are written; at most one differs from its default.
    std::uint32_t lineGapMs = 0;       // each line in a write of its own, this many ms apart
    std::uint32_t pauseAfterLine = 0;  // a write ends after this line of a burst (1 to 3)
    std::uint32_t burstsPerWrite = 1;  // this many bursts in each write
    // Every burst adds one hundredth to each fixed value (values of at most two decimals).
    bool countUp = false;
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

// A whole number of up to nine digits; nothing for any other text.
std::optional<std::uint32_t> parseCount(const std::string& text);

// A value of at most two decimals ("-0.59", "2.1", "12") in hundredths; nothing for any other
// text.
std::optional<std::int64_t> parseHundredths(const std::string& text);

const char* usageText();

}  // namespace simulator
