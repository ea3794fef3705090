#include "readings/channel_readout.hpp"

#include <vector>

namespace {

constexpr const char* noDataChannelText = "--.---";

// The instrument's rated range is -199.99 V to 199.99 V. Beyond it a channel shows the
// multimeter's over-limit sign "0.L" in its last digit places, with the value's sign.
constexpr std::int32_t ratedLimit = 19999;
constexpr const char* overRangeText = "   0.L";
constexpr const char* underRangeText = "  -0.L";
// From -100.00 V down the sign takes one place more than the line has beside the unit column:
// the thousandths (always 0) make way for it.
constexpr std::int32_t longestNegativeWithThousandths = -9999;

// The channel tag and value lines; every line ends in "\r\n".
std::string composeLines(const std::vector<std::string>& channelTexts) {
    std::string readout;
    for (std::size_t i = 0; i < channelTexts.size(); ++i)
        readout += "C" + std::to_string(i + 1) + " " + channelTexts[i] + "\r\n";
    return readout;
}

}  // namespace

std::string formatChannelValue(std::int32_t value) {
    if (value > ratedLimit) return overRangeText;
    if (value < -ratedLimit) return underRangeText;
    // Hundredths from -1 to -9 have no integer digit to stand in front of the sign's place.
    if (value < 0 && value > -10) return "-0.0" + std::to_string(-value) + "0";

    const std::string digits = std::to_string(value);
    std::string text;
    switch (digits.size()) {
        case 1: text = " 00" + digits; break;
        case 2: text = " 0" + digits; break;
        case 3: text = " " + digits; break;
        default: text = digits; break;
    }
    // The thousandths are always 0 (the value has only hundredths).
    const bool withThousandths = value >= longestNegativeWithThousandths;
    if (withThousandths) text += "0";
    text.insert(text.size() - (withThousandths ? 3 : 2), ".");
    return text;
}

std::string composeReadout(const ChannelReadout& channels) {
    std::vector<std::string> channelTexts;
    for (const auto& value : channels) channelTexts.push_back(value ? formatChannelValue(*value) : noDataChannelText);
    return composeLines(channelTexts);
}

std::string noDataReadout() { return composeReadout(ChannelReadout{}); }
