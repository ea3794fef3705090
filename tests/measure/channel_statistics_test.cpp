#include "measure/channel_statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "measure/statistics_text.hpp"

namespace {

ChannelStatistics statisticsOf(const std::vector<std::int32_t>& values) {
    ChannelStatistics statistics;
    for (const std::int32_t value : values) statistics.add(value);
    return statistics;
}

// The reference: the mean and the deviation checked against the exact rationals they round,
// with the plain textbook sums (n Q - T^2), which fit 128 bits for the short runs used here.
// avg (thousandths) rounds 10 T / n half away from zero: (2|avg| - 1) n <= 20 |T| < (2|avg| + 1) n.
// sd (thousandths) rounds sqrt(100 V), V = (n Q - T^2) / (n (n - 1)), half up:
// (2 sd - 1)^2 n (n - 1) <= 400 (n Q - T^2) < (2 sd + 1)^2 n (n - 1).
void expectExactAgainstReference(const std::vector<std::int32_t>& values, const ChannelStatistics& statistics) {
    ASSERT_FALSE(values.empty());
    Int128 n = static_cast<Int128>(values.size());
    Int128 sum = 0;
    Int128 squares = 0;
    for (const std::int32_t value : values) {
        sum += value;
        squares += static_cast<Int128>(value) * value;
    }
    ASSERT_EQ(statistics.count(), values.size());
    const Int128 avg = *statistics.meanThousandths();
    const Int128 magnitude = avg < 0 ? -avg : avg;
    const Int128 twentySum = 20 * (sum < 0 ? -sum : sum);
    EXPECT_LE((2 * magnitude - 1) * n, twentySum) << "avg " << static_cast<long long>(avg);
    EXPECT_LT(twentySum, (2 * magnitude + 1) * n) << "avg " << static_cast<long long>(avg);
    EXPECT_TRUE(avg == 0 || (avg < 0) == (sum < 0));
    if (n < 2) return;
    const Int128 sd = *statistics.deviationThousandths();
    const Int128 spread = 400 * (n * squares - sum * sum);
    if (sd > 0) {
        EXPECT_LE((2 * sd - 1) * (2 * sd - 1) * n * (n - 1), spread) << "sd " << static_cast<long long>(sd);
    }
    EXPECT_LT(spread, (2 * sd + 1) * (2 * sd + 1) * n * (n - 1)) << "sd " << static_cast<long long>(sd);
}

struct Case {
    std::vector<std::int32_t> values;
    const char* line;  // worked out with exact fractions
};

TEST(ChannelStatistics, TableOfSequencesGivesTheCalculatorsLine) {
    const std::vector<Case> cases{
        // mean 0.7975 rounds up, sd 1.128047...
        {{53, 210, 115, -59}, "n 4, min -0.59, max 2.10, avg 0.798, sd 1.128, pp 2.69 V"},
        // sd exactly 0.0025 V: the half rounds up; the mean 0.000625 rounds to 0.001
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "n 16, min 0.00, max 0.01, avg 0.001, sd 0.003, pp 0.01 V"},
        // mean -0.0025: the half rounds away from zero
        {{-1, 0, 0, 0}, "n 4, min -0.01, max 0.00, avg -0.003, sd 0.005, pp 0.01 V"},
        {{-102, 210, 53}, "n 3, min -1.02, max 2.10, avg 0.537, sd 1.560, pp 3.12 V"},
        // one value: no spread to see
        {{210}, "n 1, min 2.10, max 2.10, avg 2.100, sd 0.000, pp 0.00 V"},
        {{19999, -19999, 0, 1}, "n 4, min -199.99, max 199.99, avg 0.003, sd 163.291, pp 399.98 V"},
        {{-5, -5}, "n 2, min -0.05, max -0.05, avg -0.050, sd 0.000, pp 0.00 V"},
    };
    for (const Case& c : cases) {
        const ChannelStatistics statistics = statisticsOf(c.values);
        EXPECT_EQ(statisticsLine("ttyUSB0", 2, statistics), std::string("Statistics ttyUSB0 C3: ") + c.line);
        expectExactAgainstReference(c.values, statistics);
    }
}

TEST(ChannelStatistics, NothingCountedGivesNoLineAndResetForgets) {
    ChannelStatistics statistics;
    EXPECT_EQ(statisticsLine("ttyUSB0", 0, statistics), "");
    EXPECT_FALSE(statistics.meanThousandths());
    statistics.add(-162, true);
    statistics.add(53);
    EXPECT_EQ(statistics.outsideBandCount(), 1u);
    statistics.reset();
    EXPECT_EQ(statistics.count(), 0u);
    EXPECT_EQ(statistics.outsideBandCount(), 0u);
    statistics.add(115);
    EXPECT_EQ(*statistics.minimum(), 115);
    EXPECT_EQ(*statistics.maximum(), 115);
}

TEST(ChannelStatistics, RandomSequencesAreExact) {
    std::mt19937 random(28);
    for (int run = 0; run < 300; ++run) {
        // Narrow and wide spreads, near zero and far from it, up to the whole 32-bit range.
        const std::int32_t centre = std::uniform_int_distribution<std::int32_t>(-20000, 20000)(random);
        const std::int32_t width = run % 3 == 0 ? 3 : run % 3 == 1 ? 400 : 1 << 30;
        std::uniform_int_distribution<std::int64_t> spread(-width, width);
        const auto length = std::uniform_int_distribution<std::size_t>(1, 2000)(random);
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < length; ++i) {
            constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
            values.push_back(static_cast<std::int32_t>(std::clamp(centre + spread(random), lowest, highest)));
        }
        SCOPED_TRACE(run);
        expectExactAgainstReference(values, statisticsOf(values));
    }
}

// Runs far longer than any real one, given as their sums: nothing overflows.
TEST(ChannelStatistics, VeryLongRunsDoNotOverflow) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    const std::uint64_t half = std::uint64_t{1} << 39;  // 2^40 readings: 348 years at 100 a second
    auto square = [](std::int32_t v) { return static_cast<UInt128>(static_cast<Int128>(v) * v); };

    ChannelStatistics steady;  // every value the largest
    steady.addSums(2 * half, static_cast<Int128>(top) * 2 * half, square(top) * 2 * half, top, top);
    EXPECT_EQ(*steady.meanThousandths(), std::int64_t{top} * 10);
    EXPECT_EQ(*steady.deviationThousandths(), 0);

    ChannelStatistics extremes;  // half the smallest, half the largest: mean -0.5 hundredths
    extremes.addSums(half, static_cast<Int128>(top) * half, square(top) * half, top, top);
    extremes.addSums(half, static_cast<Int128>(bottom) * half, square(bottom) * half, bottom, bottom);
    EXPECT_EQ(*extremes.meanThousandths(), -5);
    // sd = (2^32 - 1) / 2 * sqrt(n / (n - 1)) hundredths, a hair above 21474836475 thousandths
    EXPECT_EQ(*extremes.deviationThousandths(), 21474836475);
    EXPECT_EQ(*extremes.peakToPeak(), std::int64_t{top} - bottom);

    ChannelStatistics rated;  // 31 years at 100 a second of +-199.99
    const std::uint64_t part = 50'000'000'000;
    rated.addSums(part, Int128{19999} * part, square(19999) * part, 19999, 19999);
    rated.addSums(part, Int128{-19999} * part, square(-19999) * part, -19999, -19999);
    EXPECT_EQ(statisticsLine("COM3", 3, rated),
              "Statistics COM3 C4: n 100000000000, min -199.99, max 199.99, avg 0.000, sd 199.990, pp 399.98 V");
}

TEST(ChannelStatistics, IntegerSquareRootIsExactAtItsEdges) {
    for (const UInt128 root : {UInt128{0}, UInt128{1}, UInt128{3}, UInt128{46341}, UInt128{1} << 40,
                               (UInt128{1} << 63) - 1, (UInt128{1} << 63) + 12345}) {
        EXPECT_TRUE(integerSquareRoot(root * root) == root);
        if (root > 0) {
            EXPECT_TRUE(integerSquareRoot(root * root - 1) == root - 1);
        }
        EXPECT_TRUE(integerSquareRoot(root * root + 2 * root) == root);
    }
}

TEST(StatisticsText, FixedPointTexts) {
    EXPECT_EQ(hundredthsText(-102), "-1.02");
    EXPECT_EQ(hundredthsText(-5), "-0.05");
    EXPECT_EQ(hundredthsText(0), "0.00");
    EXPECT_EQ(hundredthsText(210), "2.10");
    EXPECT_EQ(thousandthsText(-12), "-0.012");
    EXPECT_EQ(thousandthsText(503), "0.503");
    EXPECT_EQ(thousandthsText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775.808");
}

}  // namespace
