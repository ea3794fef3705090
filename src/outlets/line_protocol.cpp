#include "outlets/line_protocol.hpp"

#include "readings/volts_text.hpp"

namespace {

// The database unescapes only "\\," "\\ " and "\\=" in a tag value: any other backslash is its
// own byte, so it is left as it is ("\\\\" would be stored as two). A backslash at the very end
// would escape the space after the tag, and no escape writes one there: it becomes '_'.
std::string tagValue(const std::string& text) {
    if (text.empty()) return "-";
    std::string escaped;
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '=') escaped += '\\';
        escaped += (c == '\n' || c == '\r') ? '_' : c;  // a line end would end the point
    }
    if (escaped.back() == '\\') escaped.back() = '_';
    return escaped;
}

}  // namespace

std::string linePoint(const CompleteReading& reading, const std::string& port, std::int64_t microseconds) {
    std::string point = "tqr350,port=" + tagValue(port) + " ";
    for (std::size_t i = 0; i < channelCount; ++i)
        point += (i ? ",C" : "C") + std::to_string(i + 1) + "=" + formatVolts(reading.hundredths[i]);
    // The two spaces separate tags, fields and time, which is why tagValue() must escape any space
    // in the port.
    return point + " " + std::to_string(microseconds) + "\n";
}
