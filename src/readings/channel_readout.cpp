#include "channel_readout.hpp"

#include <utility>

#include "channel_decoder.hpp"

namespace {

constexpr std::size_t channelCount = 4;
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

std::string composeReadout(const std::vector<std::int32_t>& channelValues) {
    std::vector<std::string> channelTexts;
    for (const std::int32_t value : channelValues) channelTexts.push_back(formatChannelValue(value));
    return composeLines(channelTexts);
}

std::string noDataReadout() { return composeLines(std::vector<std::string>(channelCount, noDataChannelText)); }

std::optional<std::vector<std::int32_t>> shownChannelValues(const ReadResult& read) {
    // The decoder's no-data list has four values of -1: silence, not a measurement.
    if (holdsNoBytes(read)) return std::nullopt;
    // Every read is decoded, a refused one too, so that its unreadable lines are reported.
    std::vector<std::int32_t> channelValues = decodeChannelValues(read);
    if (read.beginsInsideLine || channelValues.size() != channelCount) return std::nullopt;
    return channelValues;
}

ReadoutUpdate readoutUpdateFor(const ReadResult& read) {
    if (holdsNoBytes(read)) return {noDataReadout(), {}};
    std::optional<std::vector<std::int32_t>> channelValues = shownChannelValues(read);
    if (!channelValues) return {};
    std::string text = composeReadout(*channelValues);
    return {std::move(text), std::move(*channelValues)};
}

std::optional<std::string> readoutTextFor(const ReadResult& read) { return readoutUpdateFor(read).text; }
