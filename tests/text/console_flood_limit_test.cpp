// A flood of console lines of one kind is held to about ten lines a second, with one summary
// line a second saying how many were held back. The clock is the test's.
#include "text/console_flood_limit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = ConsoleFloodLimit::Clock;

class ConsoleFloodLimitTest : public testing::Test {
protected:
    // Prints count lines "<name> i" at the test's clock, spacing them by step.
    void printLines(const std::string& name, int count, Clock::duration step = 0s) {
        for (int i = 1; i <= count; ++i) {
            limit.print(name + " " + std::to_string(i) + "\n");
            time += step;
        }
    }

    std::string take() {
        std::string text = out.str();
        out.str({});
        return text;
    }

    static std::string lines(const std::string& name, int first, int last) {
        std::string text;
        for (int i = first; i <= last; ++i) text += name + " " + std::to_string(i) + "\n";
        return text;
    }

    Clock::time_point time{};
    std::ostringstream out;
    ConsoleFloodLimit limit{out, [](std::uint64_t count) { return "held " + std::to_string(count) + "\n"; },
                            [this] { return time; }};
};

TEST_F(ConsoleFloodLimitTest, LinesAtTheRateOrBelowAllPassWithoutSummary) {
    printLines("a", 30, 100ms);  // ten a second, for three seconds
    limit.reportHeldBack();
    limit.reportAllHeldBack();
    EXPECT_EQ(take(), lines("a", 1, 30));
}

TEST_F(ConsoleFloodLimitTest, AFloodGivesTenLinesAndOneSummaryEachSecond) {
    printLines("a", 500, 2ms);  // 500 a second: the first second ends after line 500
    EXPECT_EQ(take(), lines("a", 1, 10));

    limit.reportHeldBack();  // the second is over
    EXPECT_EQ(take(), "held 490\n");
    EXPECT_EQ(limit.linesGiven(), 500u);  // what the metrics count: printed and held back alike
    limit.reportHeldBack();  // once only
    EXPECT_EQ(take(), "");

    printLines("b", 15);
    time += 999ms;
    limit.reportHeldBack();  // not yet due
    EXPECT_EQ(take(), lines("b", 1, 10));
    time += 1ms;
    printLines("c", 1);  // a due summary comes before the next line, which starts a new second
    EXPECT_EQ(take(), "held 5\nc 1\n");
}

TEST_F(ConsoleFloodLimitTest, SaysWhenTheSummaryOfWhatIsHeldBackFallsDue) {
    printLines("a", 10, 10ms);
    EXPECT_EQ(limit.untilSummaryDue(), std::nullopt);  // nothing held back: nothing falls due
    printLines("a", 2);
    EXPECT_EQ(limit.untilSummaryDue(), Clock::duration(900ms));
    time += 950ms;
    EXPECT_EQ(limit.untilSummaryDue(), Clock::duration(0ms));
    limit.reportHeldBack();
    EXPECT_EQ(limit.untilSummaryDue(), std::nullopt);
}

TEST_F(ConsoleFloodLimitTest, WhatIsHeldBackAtTheEndIsReportedAtOnce) {
    printLines("a", 12);
    limit.reportAllHeldBack();
    limit.reportAllHeldBack();
    EXPECT_EQ(take(), lines("a", 1, 10) + "held 2\n");

    printLines("b", 10);  // a fresh second
    EXPECT_EQ(take(), lines("b", 1, 10));
}

}  // namespace
