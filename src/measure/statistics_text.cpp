/*
 * Formats scaled whole numbers as decimals using integer arithmetic only, so no floating-point
 * rounding enters the text. The statistics line is built from these pieces.
 */
#include "measure/statistics_text.hpp"

#include "measure/channel_statistics.hpp"
#include "text/console_text.hpp"

namespace {

// A whole number of parts (100 or 1000 a unit) as units with that many decimals.
std::string fixedPointText(std::int64_t parts, std::uint64_t partsPerUnit, int decimals) {
    // The magnitude as unsigned: the most negative value has no positive counterpart.
    const std::uint64_t magnitude =
        parts < 0 ? 0 - static_cast<std::uint64_t>(parts) : static_cast<std::uint64_t>(parts);
    std::string fraction = std::to_string(magnitude % partsPerUnit);
    // Restores the leading zeros that to_string leaves out: -5 hundredths has magnitude 5, so "5"
    // becomes "05" and the result is "-0.05".
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    // The sign comes from parts, because a whole part of 0 could not carry it.
    return (parts < 0 ? "-" : "") + std::to_string(magnitude / partsPerUnit) + "." + fraction;
}

}  // namespace

std::string hundredthsText(std::int64_t hundredths) { return fixedPointText(hundredths, 100, 2); }

std::string thousandthsText(std::int64_t thousandths) { return fixedPointText(thousandths, 1000, 3); }

std::string statisticsLine(const std::string& portName, std::size_t channel, const ChannelStatistics& statistics) {
    // Has to precede the dereferences below, which need at least one value behind them.
    if (statistics.count() == 0) return "";
    return "Statistics " + consoleSafe(portName) + " C" + std::to_string(channel + 1) + ": n " +
           std::to_string(statistics.count()) + ", min " + hundredthsText(*statistics.minimum()) + ", max " +
           hundredthsText(*statistics.maximum()) + ", avg " + thousandthsText(*statistics.meanThousandths()) +
           ", sd " + thousandthsText(*statistics.deviationThousandths()) + ", pp " +
           hundredthsText(*statistics.peakToPeak()) + " V";
}
