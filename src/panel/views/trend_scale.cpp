#include "panel/views/trend_scale.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

// The smallest of 1, 2, 5 times a power of ten that is at least `wanted`.
std::int64_t roundStep(std::int64_t wanted) {
    for (std::int64_t power = 1;; power *= 10)
        for (const std::int64_t factor : {1, 2, 5})
            if (factor * power >= wanted) return factor * power;
}

std::int64_t floorTo(std::int64_t value, std::int64_t step) {
    const std::int64_t q = value / step;
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

std::int64_t ceilTo(std::int64_t value, std::int64_t step) { return -floorTo(-value, step); }

// Ten hundredths: a constant is shown on an axis of a few hundredths a step, not of microvolts.
constexpr std::int64_t narrowestSpan = 10;

}  // namespace

AxisRange fitAxis(std::int32_t low, std::int32_t high) {
    if (high < low) std::swap(low, high);
    const std::int64_t span = std::max<std::int64_t>(std::int64_t{high} - low, narrowestSpan);
    const std::int64_t step = roundStep((span + 3) / 4);
    std::int64_t bottom = floorTo(low, step);
    std::int64_t top = ceilTo(high, step);
    if (bottom == low) bottom -= step;
    if (top == high) top += step;
    return {static_cast<std::int32_t>(bottom), static_cast<std::int32_t>(top), static_cast<std::int32_t>(step)};
}

std::string axisLabel(std::int32_t hundredths, std::int32_t step) {
    const int decimals = step % 100 == 0 ? 0 : step % 10 == 0 ? 1 : 2;
    const std::int32_t magnitude = std::abs(hundredths);
    std::string text = std::to_string(magnitude / 100);
    if (decimals > 0) {
        const std::int32_t fraction = magnitude % 100;
        text += "." + std::string(1, static_cast<char>('0' + fraction / 10));
        if (decimals > 1) text += static_cast<char>('0' + fraction % 10);
    }
    return (hundredths < 0 ? "-" : "") + text;
}

const AxisRange& TrendScale::follow(std::int32_t low, std::int32_t high) {
    const AxisRange fresh = fitAxis(low, high);
    const bool inside = fitted && low > current.low && high < current.high;
    // Kept while the fresh range would take more than a third of it: no twitch with each reading.
    const bool fillsIt = std::int64_t{fresh.high - fresh.low} * 3 > std::int64_t{current.high} - current.low;
    if (!inside || !fillsIt) current = fresh;
    fitted = true;
    return current;
}
