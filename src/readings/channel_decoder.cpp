#include "readings/channel_decoder.hpp"

#include <exception>
#include <iostream>
#include <string>

#include "text/console_text.hpp"
#include "readings/decimal_hundredths.hpp"
#include "text/plain_text.hpp"

namespace {

constexpr std::size_t tagLength = 2;  // the bytes in front of each line's number

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::size_t skipLineSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isLineSpace(text[at])) ++at;
    return at;
}

// The number after the tag, followed by nothing but white space and the unit "V" in either
// case: "1,5", "12 34" or "7-8" are not the number in front of their junk. A line with a
// control byte or bytes that are not UTF-8 is noise (a wrong baud rate, a loose ground), not
// a reading.
std::optional<std::int32_t> valueOfLine(std::string_view line) {
    if (!isPlainText(line)) return std::nullopt;
    const std::string_view text = line.substr(tagLength);
    const LeadingNumber number = leadingNumberOf(text);
    if (!number.hundredths) return std::nullopt;
    std::size_t at = skipLineSpace(text, number.length);
    if (at < text.size() && (text[at] == 'V' || text[at] == 'v')) at = skipLineSpace(text, at + 1);
    if (at != text.size()) return std::nullopt;
    return number.hundredths;
}

void reportUnreadableLine(std::string_view line) {
    unreadableLineReports().print("Error: std::stof(line.substr(2)) with line <<" + consoleSafe(std::string(line)) +
                                  ">>\n");
}

std::string heldBackLinesLine(std::uint64_t count) {
    return "Error: " + std::to_string(count) +
           (count == 1 ? " more unreadable line was" : " more unreadable lines were") + " held back\n";
}

}  // namespace

bool holdsNoBytes(const ReadResult& read) { return read.bytes.empty() || read.count <= 0; }

ConsoleFloodLimit& unreadableLineReports() {
    static ConsoleFloodLimit reports(std::cout, heldBackLinesLine);
    return reports;
}

int channelOfLine(std::string_view line) {
    if (line.size() < tagLength) return untaggedLine;
    const char letter = line[0];
    const char next = line[1];
    if (letter == 'C' && next >= '1' && next <= '4') return next - '1';
    if (letter >= 'A' && letter <= 'D' && (next == ' ' || next == '\t')) return letter - 'A';
    return untaggedLine;
}

DecodedLine decodeLine(std::string_view line) {
    DecodedLine decoded;
    decoded.channel = channelOfLine(line);
    decoded.hundredths = valueOfLine(line);
    if (decoded.hundredths) return decoded;
    try {
        reportUnreadableLine(line);
    } catch (const std::exception&) {  // no memory for the report: the line is dropped all the same
    }
    return decoded;
}
