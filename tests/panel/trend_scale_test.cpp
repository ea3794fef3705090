// The trend chart's voltage axis: round steps, headroom, labels, and an axis that holds still.
#include "panel/views/trend_scale.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TrendScale, FitsRoundStepsWithHeadroom) {
    struct Case {
        std::int32_t low, high;
        AxisRange expected;
    };
    const Case cases[] = {
        {210, 210, {205, 215, 5}},             // a constant 2.10 V sits on the middle grid line
        {-53, 210, {-100, 300, 100}},          // 0.53, 2.10, 1.15, -0.53: -1 V to 3 V
        {53, 115, {40, 120, 20}},              // data on a step still gets room above and below
        {-19999, 19999, {-20000, 20000, 10000}},  // the rated range
        {-1, 1, {-5, 5, 5}},
    };
    for (const Case& c : cases) {
        const AxisRange range = fitAxis(c.low, c.high);
        EXPECT_EQ(range.low, c.expected.low) << c.low << ".." << c.high;
        EXPECT_EQ(range.high, c.expected.high) << c.low << ".." << c.high;
        EXPECT_EQ(range.step, c.expected.step) << c.low << ".." << c.high;
        EXPECT_LT(range.low, c.low);
        EXPECT_GT(range.high, c.high);
    }
}

TEST(TrendScale, LabelsInVoltsWithTheDecimalsTheStepNeeds) {
    EXPECT_EQ(axisLabel(210, 5), "2.10");
    EXPECT_EQ(axisLabel(-5, 5), "-0.05");
    EXPECT_EQ(axisLabel(-50, 10), "-0.5");
    EXPECT_EQ(axisLabel(-100, 100), "-1");
    EXPECT_EQ(axisLabel(0, 100), "0");
    EXPECT_EQ(axisLabel(20000, 10000), "200");
}

TEST(TrendScale, HoldsStillWhileTheDataStaysInsideAndFillsIt) {
    TrendScale scale;
    const AxisRange first = scale.follow(53, 210);
    // Readings that wander inside the axis leave it as it is.
    for (const auto& [low, high] : {std::pair{60, 200}, std::pair{53, 150}, std::pair{100, 212}}) {
        const AxisRange& now = scale.follow(low, high);
        EXPECT_EQ(now.low, first.low);
        EXPECT_EQ(now.high, first.high);
    }
    // Data beyond it, or shrunk to a small part of it, gets a new axis.
    EXPECT_GT(scale.follow(53, 450).high, first.high);
    EXPECT_LT(scale.follow(100, 102).high - scale.range().low, first.high - first.low);
}

}  // namespace
