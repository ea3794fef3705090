// The trend as a bench user reads it, without a window: the cursor's text at a known time,
// the time axis' labels, and scrolling a held chart through the kept history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "panel/views/trend_time_axis.hpp"
#include "panel/views/trend_view.hpp"
#include "readings/local_time_text.hpp"

namespace {

using Clock = ColumnHistory::Clock;
using Wall = std::chrono::system_clock;
using std::chrono::milliseconds;

// The local zone for a test: UTC, so that a clock time can be written down.
class InUtc : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        _putenv_s("TZ", "UTC");
        _tzset();
#else
        setenv("TZ", "UTC", 1);
        tzset();
#endif
    }
};

const Clock::time_point now{std::chrono::hours(1000)};

Wall::time_point wallAt(const char* text) { return *instantOfTimeText(text); }

// A trend with fixed clocks: "now" is 14:32:10.500 UTC.
struct Bench {
    TrendHistory history{trendChartColumns};
    sf::Font font;
    GlassModes modes;
    ChannelLimits limits;
    TrendView view{history, font, modes, limits, [] { return now; },
                   [] { return wallAt("2026-12-15T14:32:10.500+00:00"); }};

    // The pointer over the chart at the column that holds `at`, with the chart's right edge
    // `scrolledColumns` before now.
    void pointAtTime(Clock::time_point at, std::int64_t scrolledColumns = 0) {
        const ColumnHistory& columns = history.of(view.windowIndex());
        const std::int64_t oldest =
            columns.columnOf(now) - scrolledColumns - static_cast<std::int64_t>(trendChartColumns) + 1;
        const float x = trendChartArea.left + static_cast<float>(columns.columnOf(at) - oldest) + 0.5f;
        view.pointAt(sf::Vector2f{x, (trendChartArea.top + trendChartArea.bottom) / 2.f});
    }
};

}  // namespace

TEST_F(InUtc, CursorSaysTheClockTimeAndTheValuesSentThenAsTheReadoutWritesThem) {
    Bench bench;
    const Clock::time_point sent = now - std::chrono::seconds(5);
    bench.history.add(sent, {53, 210, -115, std::nullopt});
    bench.history.add(sent + milliseconds(1), {53, 211, -115, std::nullopt});  // the same column
    bench.history.add(now - std::chrono::seconds(1), {1, 1, 1, 1});

    EXPECT_FALSE(bench.view.cursorReadingNow()) << "no pointer, no cursor";
    bench.pointAtTime(sent);
    std::optional<CursorReading> reading = bench.view.cursorReadingNow();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->time, "14:32:05");
    EXPECT_EQ(reading->values[0], "C1 0.530");
    EXPECT_EQ(reading->values[1], "C2 2.100..2.110") << "two readings in the column";
    EXPECT_EQ(reading->values[2], "C3 -1.150");
    EXPECT_EQ(reading->values[3], "C4 --.---") << "nothing came then";

    bench.view.toggleChannel(1);  // C2 hidden: the cursor says nothing of it
    reading = bench.view.cursorReadingNow();
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->values[1]);
    EXPECT_EQ(reading->values[0], "C1 0.530");

    // Off the chart, on any side: the cursor goes.
    for (const sf::Vector2f off : {sf::Vector2f{trendChartArea.left - 1.f, 200.f}, sf::Vector2f{trendChartArea.right, 200.f},
                                   sf::Vector2f{300.f, trendChartArea.top - 1.f}, sf::Vector2f{300.f, trendChartArea.bottom}}) {
        bench.pointAtTime(sent);
        bench.view.pointAt(off);
        EXPECT_FALSE(bench.view.cursorReadingNow()) << off.x << "," << off.y;
    }
    bench.pointAtTime(sent);
    bench.view.pointAt(std::nullopt);  // the pointer left the window
    EXPECT_FALSE(bench.view.cursorReadingNow());
}

TEST_F(InUtc, CursorShowsValuesUnderRelAsTheReadoutDoesAndTheOverLimitSign) {
    Bench bench;
    bench.modes.follow({210, std::nullopt, std::nullopt, std::nullopt});
    bench.modes.toggleRelative();  // C1 against 2.10 V; the others, without a value yet, as sent
    bench.history.add(now - std::chrono::seconds(2), {53, 20000, -20000, 0});
    bench.pointAtTime(now - std::chrono::seconds(2));
    const std::optional<CursorReading> reading = bench.view.cursorReadingNow();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->values[0], "C1 -1.570");
    EXPECT_EQ(reading->values[1], "C2 0.L") << "beyond the rated range";
    EXPECT_EQ(reading->values[2], "C3 -0.L");
}

TEST_F(InUtc, HeldChartScrollsBackThroughTheKeptHistoryAndTheLiveOneStaysAtNow) {
    Bench bench;
    const Clock::time_point early = now - milliseconds(12400);  // beyond a 10 s chart
    bench.history.add(early, {77, 0, 0, 0});
    bench.history.add(now, {88, 0, 0, 0});

    bench.view.scrollBack();
    EXPECT_EQ(bench.view.scrolledQuarters(), 0) << "a live chart ends now";

    bench.view.hold(true);
    bench.history.add(now, {99, 0, 0, 0});  // after HOLD: not in the held chart
    for (int press = 0; press < 2; ++press) bench.view.scrollBack();
    EXPECT_EQ(bench.view.scrolledQuarters(), 2);
    bench.pointAtTime(early, 2 * static_cast<std::int64_t>(trendChartColumns / 4));
    std::optional<CursorReading> reading = bench.view.cursorReadingNow();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->values[0], "C1 0.770");
    EXPECT_EQ(reading->time, "14:31:58");

    // The labels say where the scrolled chart lies: its right edge 5 s before the moment held.
    EXPECT_EQ(timeAxisLabels(0, bench.view.scrolledQuarters(), false, {}).right, "-5 s");

    // The history keeps four chart widths: at most three of them back.
    for (int press = 0; press < 20; ++press) bench.view.scrollBack();
    EXPECT_EQ(bench.view.scrolledQuarters(), 12);
    for (int press = 0; press < 20; ++press) bench.view.scrollForward();
    EXPECT_EQ(bench.view.scrolledQuarters(), 0);

    bench.view.scrollBack();
    bench.view.hold(false);  // released: live again, at now
    EXPECT_EQ(bench.view.scrolledQuarters(), 0);
    bench.pointAtTime(now);
    reading = bench.view.cursorReadingNow();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->values[0], "C1 0.880..0.990");
}

TEST_F(InUtc, TimeAxisSaysTimesBeforeNowOrClockTimes) {
    struct Case {
        std::size_t window;
        int quarters;
        TimeAxisLabels expected;
    };
    const Case beforeNow[] = {
        {0, 0, {"-10 s", "-5 s", "now"}},
        {1, 0, {"-60 s", "-30 s", "now"}},
        {2, 0, {"-10 min", "-5 min", "now"}},
        {3, 0, {"-60 min", "-30 min", "now"}},
        {0, 1, {"-12.5 s", "-7.5 s", "-2.5 s"}},
        {2, 1, {"-12 min 30 s", "-7 min 30 s", "-2 min 30 s"}},
        {3, 12, {"-240 min", "-210 min", "-180 min"}},
    };
    for (const Case& c : beforeNow) {
        const TimeAxisLabels labels = timeAxisLabels(c.window, c.quarters, false, {});
        EXPECT_EQ(labels.left + " | " + labels.middle + " | " + labels.right,
                  c.expected.left + " | " + c.expected.middle + " | " + c.expected.right)
            << "window " << c.window << ", " << c.quarters << " quarters back";
    }
    const Wall::time_point edge = wallAt("2026-12-15T14:32:10.500+00:00");
    const TimeAxisLabels minute = timeAxisLabels(1, 0, true, edge);
    EXPECT_EQ(minute.left + " " + minute.middle + " " + minute.right, "14:31:10 14:31:40 14:32:10");
    // Across midnight.
    const TimeAxisLabels hour = timeAxisLabels(3, 0, true, wallAt("2026-12-16T00:10:00.000+00:00"));
    EXPECT_EQ(hour.left + " " + hour.middle + " " + hour.right, "23:10:00 23:40:00 00:10:00");
}
