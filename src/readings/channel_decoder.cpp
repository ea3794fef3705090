#include "channel_decoder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "console_text.hpp"

namespace {

constexpr char lineFeed = '\n';
constexpr std::size_t tagLength = 2;  // the bytes in front of each line's number
constexpr std::int32_t noDataValue = -1;
constexpr std::size_t channelCount = 4;

// The smallest float that truncates into std::int32_t, and the first one above that range.
constexpr float lowestConvertible = -2147483648.0f;
constexpr float firstAboveRange = 2147483648.0f;

// The number at the start of text (after white space), read as strtof reads it, times 100
// in single precision and truncated. Empty when nothing reads as a number, the conversion
// reports a range error, or the hundredfold is infinite, not a number or outside std::int32_t.
std::optional<std::int32_t> hundredthsOf(const std::string& text) {
    const char* begin = text.c_str();  // the reading stops at the first zero byte
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) return std::nullopt;
    const float hundredfold = value * 100.0f;
    // NaN fails both comparisons, infinities fail one of them.
    if (!(hundredfold >= lowestConvertible && hundredfold < firstAboveRange)) return std::nullopt;
    return static_cast<std::int32_t>(hundredfold);
}

void reportUnreadableLine(const std::string& line) {
    unreadableLineReports().print("Error: std::stof(line.substr(2)) with line <<" + consoleSafe(line) + ">>\n");
}

std::string heldBackLinesLine(std::uint64_t count) {
    return "Error: " + std::to_string(count) +
           (count == 1 ? " more unreadable line was" : " more unreadable lines were") + " held back\n";
}

// Decodes one complete line (3 bytes or more) into values; reports it when that fails.
void decodeLine(const std::string& line, std::vector<std::int32_t>& values) {
    try {
        const std::optional<std::int32_t> hundredths = hundredthsOf(line.substr(tagLength));
        if (hundredths) values.push_back(*hundredths);
        else reportUnreadableLine(line);
    } catch (const std::exception&) {
        reportUnreadableLine(line);
    }
}

}  // namespace

bool holdsNoBytes(const ReadResult& read) { return read.bytes.empty() || read.count <= 0; }

ConsoleFloodLimit& unreadableLineReports() {
    static ConsoleFloodLimit reports(std::cout, heldBackLinesLine);
    return reports;
}

std::vector<std::int32_t> decodeChannelValues(const ReadResult& read) {
    unreadableLineReports().reportHeldBack();
    if (holdsNoBytes(read)) return std::vector<std::int32_t>(channelCount, noDataValue);

    // A count beyond the bytes present can only look at the bytes present.
    const std::size_t length = std::min(read.bytes.size(), static_cast<std::size_t>(read.count));
    std::vector<std::int32_t> values;
    std::string line;
    for (std::size_t i = 0; i < length; ++i) {
        const char byte = read.bytes[i];
        if (byte != lineFeed) {
            line.push_back(byte);
            continue;
        }
        if (line.size() > tagLength) decodeLine(line, values);
        line.clear();
    }
    return values;  // an unfinished last line is dropped
}
