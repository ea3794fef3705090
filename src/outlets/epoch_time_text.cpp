/*
 * Does time arithmetic in whole numbers, so no decimal is lost to rounding.
 */
#include "outlets/epoch_time_text.hpp"

std::int64_t epochMilliseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::string secondsText(std::int64_t milliseconds) {
    const bool negative = milliseconds < 0;
    // Taken apart as unsigned, so the lowest value has its text too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(milliseconds) : static_cast<std::uint64_t>(milliseconds);
    std::string fraction = std::to_string(magnitude % 1000);
    // Zeros in front keep the place value: 1005 ms leaves 5, padded to 005, and gives 1.005, not
    // 1.5.
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}
