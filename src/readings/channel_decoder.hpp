// Turns one whole line from the instrument into its channel and its value in hundredths.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/console_flood_limit.hpp"
#include "serial/port_types.hpp"

// The channel of a line that names none: its value counts by its position among the lines
// of its read.
inline constexpr int untaggedLine = -1;

// What one line says: the channel its tag names, and its value (none when the line holds no
// readable number).
struct DecodedLine {
    int channel = untaggedLine;
    std::optional<std::int32_t> hundredths;
};

// True when the read brought no bytes (an empty list or a count of 0 or less).
bool holdsNoBytes(const ReadResult& read);

// Lines shorter than this are dropped without a word: an empty line, a lone carriage return,
// a tag without a number.
inline constexpr std::size_t shortestDecodedLine = 3;

// The channel a line's first two bytes name: "A " to "D " (or a tab after the letter) give
// 0 to 3, and so do "C1" to "C4"; any other start gives untaggedLine.
int channelOfLine(std::string_view line);

// Decodes a line (without its line feed, shortestDecodedLine bytes or more): its channel, and
// the exact number after its first two bytes in hundredths. The number may have white space
// before it, and after it only white space (carriage return included) and the unit "V" or
// "v"; the line must be well-formed UTF-8 without control bytes but tab and carriage return.
// Any other line is unreadable: it has no value and prints an error line to standard output
// (its bytes made safe for the terminal, at a bounded rate).
DecodedLine decodeLine(std::string_view line);

// The rate limit of the error lines about lines from the instrument, shared by all reads of
// the run.
ConsoleFloodLimit& unreadableLineReports();
