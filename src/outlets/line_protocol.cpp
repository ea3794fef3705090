#include "outlets/line_protocol.hpp"

#include "readings/volts_text.hpp"

namespace {

std::string tagValue(const std::string& text) {
    if (text.empty()) return "-";
    std::string escaped;
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '=' || c == '\\') escaped += '\\';
        escaped += (c == '\n' || c == '\r') ? '_' : c;  // a line end would end the point
    }
    return escaped;
}

}  // namespace

std::string linePoint(const CompleteReading& reading, const std::string& port, std::int64_t microseconds) {
    std::string point = "tqr350,port=" + tagValue(port) + " ";
    for (std::size_t i = 0; i < channelCount; ++i)
        point += (i ? ",C" : "C") + std::to_string(i + 1) + "=" + formatVolts(reading.hundredths[i]);
    return point + " " + std::to_string(microseconds) + "\n";
}
