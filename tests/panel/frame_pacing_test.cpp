// The frame loop's pacing on a clock the test moves: a resting panel has nothing to wake for;
// a stream of readings is drawn at the glass's pace and its last reading is shown an interval
// after it at the latest; a key is drawn at once; a scrolling trend wakes the loop exactly
// when its next column begins, and not at all once nothing is left to scroll.
#include <gtest/gtest.h>

#include <SFML/Graphics/Font.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "panel/frame_pacer.hpp"
#include "panel/redraw_policy.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/views/trend_view.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;
using TimePoint = Clock::time_point;

PanelPicture readoutOf(int reading) { return panelPictureFor(true, true, "", "C1 " + std::to_string(reading)); }

// The loop's drawing decision and its next deadline, as in the panel's frame loop.
class Loop {
public:
    // One frame at `now` with this picture; returns when the loop is to wake next (none:
    // only something from outside wakes it).
    std::optional<TimePoint> frame(TimePoint now, const PanelPicture& picture, bool pressed = false) {
        bool waits = redraw.needsDrawing(picture, false);
        if (waits && pacer.mayDraw(now, pressed)) {
            redraw.drawn(picture);
            pacer.drew(now);
            ++draws;
            lastDrawn = now;
            waits = false;
        }
        return earliestDeadline({waits ? std::optional<TimePoint>(pacer.nextDrawAt()) : std::nullopt});
    }

    // Runs frames for the deadlines that fall due up to `until`, as the wait would.
    void wakeForDeadlinesUntil(std::optional<TimePoint>& deadline, TimePoint until, const PanelPicture& picture) {
        while (deadline && *deadline <= until) deadline = frame(*deadline, picture);
    }

    RedrawPolicy redraw;
    FramePacer pacer;
    int draws = 0;
    TimePoint lastDrawn{};
};

TEST(FramePacing, APanelAtRestHasNothingToWakeFor) {
    Loop loop;
    const TimePoint start{1h};
    ASSERT_EQ(loop.frame(start, readoutOf(1)), std::nullopt) << "the first picture is drawn at once";
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(loop.frame(start + i * 1min, readoutOf(1)), std::nullopt) << "a deadline with nothing to do";
    EXPECT_EQ(loop.draws, 1);
    EXPECT_EQ(waitUntil(std::nullopt, start), std::nullopt) << "no deadline must mean a wait without limit";
    EXPECT_EQ(earliestDeadline({std::nullopt, start + 3s, start + 1s}), start + 1s);
}

TEST(FramePacing, AStreamIsDrawnAtTheGlassPaceAndItsLastReadingShowsWithinAnInterval) {
    for (const auto interval : {readableFrameInterval, smoothFrameInterval})
    for (const auto burstGap : {std::chrono::milliseconds(10), std::chrono::milliseconds(100)}) {
        Loop loop;
        loop.pacer.setInterval(interval);
        const TimePoint start{1h};
        std::optional<TimePoint> deadline;
        int reading = 0;
        TimePoint now = start;
        for (; now < start + 1s; now += burstGap) {
            loop.wakeForDeadlinesUntil(deadline, now, readoutOf(reading));
            deadline = loop.frame(now, readoutOf(++reading));  // the reader's wake
        }
        const TimePoint lastBurst = now - burstGap;
        loop.wakeForDeadlinesUntil(deadline, lastBurst + 1h, readoutOf(reading));
        const std::string at = "bursts " + std::to_string(burstGap.count()) + " ms apart, interval " +
                               std::to_string(interval.count()) + " ms";
        const auto perSecond = 1s / interval;
        EXPECT_LE(loop.draws, perSecond + 1) << at;
        EXPECT_GE(loop.draws, perSecond / 2) << at;
        EXPECT_FALSE(loop.redraw.needsDrawing(readoutOf(reading), false)) << at << ": the last reading was never drawn";
        EXPECT_LE(loop.lastDrawn - lastBurst, interval) << at;
        EXPECT_EQ(deadline, std::nullopt) << at << ": still waking once the stream ended";
    }
}

TEST(FramePacing, AKeyIsDrawnAtOnceEvenRightAfterAPacedDraw) {
    Loop loop;
    const TimePoint start{1h};
    loop.frame(start, readoutOf(1));
    EXPECT_TRUE(loop.frame(start + 1ms, readoutOf(2)).has_value()) << "a reading this soon waits for the pace";
    EXPECT_EQ(loop.frame(start + 2ms, readoutOf(3), true), std::nullopt) << "a key press must not wait";
    EXPECT_EQ(loop.lastDrawn, start + 2ms);
}

TEST(FramePacing, AWaitEndsNeverBeforeItsDeadline) {
    const TimePoint now{1h};
    EXPECT_EQ(waitUntil(now + 1500us, now), std::chrono::milliseconds(2));
    EXPECT_EQ(waitUntil(now - 5ms, now), std::chrono::milliseconds(0));
}

// The trend scrolls with time alone: its picture stamp changes, and the loop is woken, exactly
// at each new column while a value stands in the chart; held, empty or scrolled out, never.
TEST(TrendScroll, WakesTheLoopAtEachNewColumnOnlyWhileAValueStandsInTheChart) {
    TrendView::Clock::time_point now{std::chrono::hours(5)};
    TrendHistory history(trendChartColumns);
    const sf::Font font;
    const ChannelLimits limits{};
    GlassModes modes(limits);
    TrendView trend(history, font, modes, limits, [&now] { return now; });

    EXPECT_EQ(trend.untilChange(), std::nullopt) << "an empty chart does not move";
    const auto emptyStamp = trend.pictureStamp();
    now += std::chrono::seconds(3);
    EXPECT_EQ(trend.pictureStamp(), emptyStamp);

    history.add(now, ChannelReadout{53, 210, 115, -1});
    const auto column = history.of(trend.windowIndex()).columnLength();
    const auto untilNext = trend.untilChange();
    ASSERT_TRUE(untilNext.has_value());
    EXPECT_GT(*untilNext, TrendView::Clock::duration::zero());
    EXPECT_LE(*untilNext, column);
    const auto stamp = trend.pictureStamp();
    now += *untilNext - std::chrono::nanoseconds(1);
    EXPECT_EQ(trend.pictureStamp(), stamp) << "changed before the next column";
    now += std::chrono::nanoseconds(1);
    EXPECT_NE(trend.pictureStamp(), stamp) << "did not move at the next column";
    EXPECT_EQ(trend.untilChange(), column);

    trend.hold(true);
    EXPECT_EQ(trend.untilChange(), std::nullopt) << "a held chart moves";
    trend.hold(false);

    now += column * static_cast<long>(trendChartColumns);
    EXPECT_EQ(trend.untilChange(), std::nullopt) << "still waking after the last value left the chart";
}

}  // namespace
