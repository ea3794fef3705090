#include "measure/channel_statistics.hpp"

#include <algorithm>
#include <cmath>

namespace {

using Sum = ChannelStatistics::Sum;

// Division rounding toward minus infinity (C++ rounds toward zero), for a positive divisor.
Sum floorDivide(Sum dividend, Sum divisor) {
    const Sum quotient = dividend / divisor;
    return (dividend % divisor != 0 && dividend < 0) ? quotient - 1 : quotient;
}

// dividend / divisor rounded half away from zero, for a positive divisor.
Sum roundedDivide(Sum dividend, Sum divisor) {
    const Sum magnitude = dividend < 0 ? -dividend : dividend;
    const Sum rounded = (2 * magnitude + divisor) / (2 * divisor);
    return dividend < 0 ? -rounded : rounded;
}

}  // namespace

void ChannelStatistics::add(std::int32_t hundredths, bool outsideBand) {
    if (outsideBand) ++outside;
    addSums(1, hundredths, static_cast<SquareSum>(static_cast<Sum>(hundredths) * hundredths), hundredths, hundredths);
}

void ChannelStatistics::addSums(std::uint64_t count, Sum valueSum, SquareSum valueSquareSum, std::int32_t low,
                                std::int32_t high) {
    if (count == 0) return;
    min = n == 0 ? low : std::min(min, low);
    max = n == 0 ? high : std::max(max, high);
    n += count;
    sum += valueSum;
    squareSum += valueSquareSum;
}

std::optional<std::int32_t> ChannelStatistics::minimum() const {
    if (n == 0) return std::nullopt;
    return min;
}

std::optional<std::int32_t> ChannelStatistics::maximum() const {
    if (n == 0) return std::nullopt;
    return max;
}

std::optional<std::int64_t> ChannelStatistics::peakToPeak() const {
    if (n == 0) return std::nullopt;
    return static_cast<std::int64_t>(max) - min;
}

std::optional<std::int64_t> ChannelStatistics::meanThousandths() const {
    if (n == 0) return std::nullopt;
    return static_cast<std::int64_t>(roundedDivide(sum * 10, static_cast<Sum>(n)));
}

// sd in thousandths is sqrt(100 * V) with V = (n * Q - T^2) / (n * (n - 1)) in hundredths^2
// (Q the sum of squares, T the sum). Rounded half up, it is the largest s with
// (2s - 1)^2 <= 400 V, that is (2s - 1)^2 <= F = floor(400 V), so s = (isqrt(F) + 1) / 2.
// n * Q alone would pass 128 bits, so with T = q n + r (0 <= r < n) and D = Q - q (T + r):
// n Q - T^2 = n D - r^2, and with 400 D = a (n - 1) + b: F = a + floor((n b - 400 r^2) / (n (n - 1))).
// Every term then stays below 2^110 for up to 2^40 values of any 32-bit size.
std::optional<std::int64_t> ChannelStatistics::deviationThousandths() const {
    if (n == 0) return std::nullopt;
    if (n == 1) return 0;
    const Sum count = static_cast<Sum>(n);
    const Sum q = floorDivide(sum, count);
    const Sum r = sum - q * count;
    const Sum d = static_cast<Sum>(squareSum) - q * (sum + r);
    const Sum a = 400 * d / (count - 1);
    const Sum b = 400 * d % (count - 1);
    const Sum f = a + floorDivide(count * b - 400 * r * r, count * (count - 1));
    const UInt128 root = integerSquareRoot(static_cast<UInt128>(f < 0 ? 0 : f));
    return static_cast<std::int64_t>((root + 1) / 2);
}

UInt128 integerSquareRoot(UInt128 value) {
    if (value < 2) return value;
    // A floating-point first guess, then exact steps to the answer.
    auto root = static_cast<UInt128>(std::sqrt(static_cast<long double>(value)));
    while (root > 0 && root > value / root) --root;
    while ((root + 1) <= value / (root + 1)) ++root;
    return root;
}
