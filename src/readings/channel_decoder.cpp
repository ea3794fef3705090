#include "channel_decoder.hpp"

#include <exception>
#include <iostream>
#include <string>

#include "console_text.hpp"
#include "decimal_hundredths.hpp"

namespace {

constexpr std::size_t tagLength = 2;  // the bytes in front of each line's number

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
    decoded.hundredths = hundredthsOf(line.substr(tagLength));
    if (decoded.hundredths) return decoded;
    try {
        reportUnreadableLine(line);
    } catch (const std::exception&) {  // no memory for the report: the line is dropped all the same
    }
    return decoded;
}
