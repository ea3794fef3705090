// When the frame loop draws: frame by frame at 60 frames/s on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "panel/redraw_policy.hpp"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr Clock::duration frameTime = std::chrono::microseconds(16667);

const PanelPicture statusShown = panelPictureFor(true, false, "ttyS0 : port\r\n\r\nConnect to: ttyS0", "");
const PanelPicture readoutShown = panelPictureFor(true, true, "", "C1  1.500\r\nC2  2.250\r\n");

// A RedrawPolicy on a clock that advances one frame at each call of frame().
class Frames : public testing::Test {
protected:
    // Runs one frame with this picture; says whether it was drawn.
    bool frame(const PanelPicture& picture, bool pictureMayBeLost = false) {
        const bool drawn = policy.drawThisFrame(picture, pictureMayBeLost);
        now += frameTime;
        return drawn;
    }

    Clock::time_point now{std::chrono::hours(1)};
    RedrawPolicy policy{[this] { return now; }};
};

TEST_F(Frames, TheFirstFrameIsDrawnAndAnUnchangedPictureIsNotDrawnAgainSoon) {
    EXPECT_TRUE(frame(statusShown));
    for (int i = 1; i < 12; ++i) EXPECT_FALSE(frame(statusShown)) << "frame " << i;
}

TEST_F(Frames, EveryVisibleChangeIsDrawnInTheFrameItHappensAndOnlyThere) {
    struct Case {
        const char* what;
        PanelPicture before;
        PanelPicture after;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"display switched off", statusShown, panelPictureFor(false, false, "x", ""), true},
        {"display switched on", panelPictureFor(false, true, "", "x"), readoutShown, true},
        {"port opened", statusShown, panelPictureFor(true, true, "", ""), true},
        {"port closed with the display off", panelPictureFor(false, true, "", ""),
         panelPictureFor(false, false, "", ""), true},
        {"status line changed", statusShown, panelPictureFor(true, false, "ttyS0 : port\r\n\r\nConnect to: ttyS1", ""),
         true},
        {"readout changed", readoutShown, panelPictureFor(true, true, "", "C1  1.510\r\nC2  2.250\r\n"), true},
        {"hidden status line changed", panelPictureFor(false, false, "a", ""), panelPictureFor(false, false, "b", ""),
         false},
        {"hidden readout changed", panelPictureFor(false, true, "", "a"), panelPictureFor(false, true, "", "b"), false},
        {"next view", readoutShown, panelPictureFor(true, true, "", "C1  1.500\r\nC2  2.250\r\n", 1), true},
        {"shown view changed", panelPictureFor(true, true, "", "", 1, 7), panelPictureFor(true, true, "", "", 1, 8),
         true},
        {"notice shown", readoutShown, panelPictureFor(true, true, "", "C1  1.500\r\nC2  2.250\r\n", 0, 0, true),
         true},
        {"view changed with the display off", panelPictureFor(false, true, "", "", 1, 7),
         panelPictureFor(false, true, "", "", 2, 8, true), false},
        {"view stamp with no port open", statusShown,
         panelPictureFor(true, false, "ttyS0 : port\r\n\r\nConnect to: ttyS0", "", 1, 9), false},
    };
    for (const Case& c : cases) {
        RedrawPolicy fresh{[this] { return now; }};
        policy = fresh;
        ASSERT_TRUE(frame(c.before)) << c.what;
        ASSERT_FALSE(frame(c.before)) << c.what;
        EXPECT_EQ(frame(c.after), c.drawn) << c.what;
        EXPECT_FALSE(frame(c.after)) << c.what << ": drawn again in the frame after";
    }
}

TEST_F(Frames, AnUnchangedPictureIsRedrawnAtLeastTwiceASecond) {
    std::vector<Clock::time_point> draws;
    for (int i = 0; i < 180; ++i) {  // three seconds
        const Clock::time_point at = now;
        if (frame(readoutShown)) draws.push_back(at);
    }
    ASSERT_GE(draws.size(), 6u) << "draws in three seconds";
    for (size_t i = 1; i < draws.size(); ++i) {
        EXPECT_GE(draws[i] - draws[i - 1], longestTimeBetweenDraws) << "draw " << i;
        EXPECT_LT(draws[i] - draws[i - 1], longestTimeBetweenDraws + frameTime) << "draw " << i;
    }
}

TEST_F(Frames, AChangeRestartsTheWaitForThePeriodicRedraw) {
    ASSERT_TRUE(frame(statusShown));
    for (int i = 0; i < 9; ++i) ASSERT_FALSE(frame(statusShown));
    const Clock::time_point changed = now;
    ASSERT_TRUE(frame(readoutShown));
    for (int i = 0; i < 600 && now - changed < longestTimeBetweenDraws; ++i)
        ASSERT_FALSE(frame(readoutShown)) << "drawn " << i + 1 << " frames after the change";
    EXPECT_TRUE(frame(readoutShown)) << "not drawn in the first frame after the longest time between draws";
}

TEST_F(Frames, APictureTheWindowSystemMayHaveLostIsDrawnAgainAtOnce) {
    ASSERT_TRUE(frame(readoutShown));
    ASSERT_FALSE(frame(readoutShown));
    EXPECT_TRUE(frame(readoutShown, true));
    EXPECT_FALSE(frame(readoutShown));
}

TEST_F(Frames, ALongFrameIsFollowedByADraw) {
    // A silent port makes a frame last about two seconds: the next frame is drawn whatever came.
    ASSERT_TRUE(frame(readoutShown));
    now += std::chrono::seconds(2);
    EXPECT_TRUE(frame(readoutShown));
}

TEST(RedrawEvents, FocusResizeAndMouseEntryMayLoseThePicture) {
    using sfml_compat::WindowEvent;
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::FocusGained));
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::Resized));
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::MouseEntered));
    EXPECT_FALSE(eventMayLosePicture(WindowEvent::Closed));
    EXPECT_FALSE(eventMayLosePicture(WindowEvent::MouseButtonPressed));
    EXPECT_FALSE(eventMayLosePicture(WindowEvent::Other));
}

}  // namespace
