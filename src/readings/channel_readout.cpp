#include "channel_readout.hpp"

#include <vector>

namespace {

constexpr const char* noDataChannelText = "--.---";

// The channel tag and value lines; every line ends in "\r\n".
std::string composeLines(const std::vector<std::string>& channelTexts) {
    std::string readout;
    for (std::size_t i = 0; i < channelTexts.size(); ++i)
        readout += "C" + std::to_string(i + 1) + " " + channelTexts[i] + "\r\n";
    return readout;
}

}  // namespace

std::string formatChannelValue(std::int32_t value) {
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
    text += "0";  // thousandths: the value has only hundredths
    text.insert(text.size() - 3, ".");
    return text;
}

std::string composeReadout(const ChannelReadout& channels) {
    std::vector<std::string> channelTexts;
    for (const auto& value : channels) channelTexts.push_back(value ? formatChannelValue(*value) : noDataChannelText);
    return composeLines(channelTexts);
}

std::string noDataReadout() { return composeReadout(ChannelReadout{}); }
