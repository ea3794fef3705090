// Whether the frame loop draws: only when the picture changed or may have been lost.
#include <gtest/gtest.h>

#include <vector>

#include "panel/redraw_policy.hpp"

namespace {

// The arguments are display on, port open, status text and readout text. Three optional ones
// follow: the view's number, its stamp and whether a notice is shown.
const PanelPicture statusShown = panelPictureFor(true, false, "ttyS0 : port\r\n\r\nConnect to: ttyS0", "");
const PanelPicture readoutShown = panelPictureFor(true, true, "", "C1  1.500\r\nC2  2.250\r\n");

// A RedrawPolicy over frames: each frame draws what needs drawing.
class Frames : public testing::Test {
protected:
    // Runs one frame with this picture; says whether it was drawn.
    bool frame(const PanelPicture& picture, bool pictureMayBeLost = false) {
        // needsDrawing only answers; drawn is what records the picture as the one on the screen.
        // Without that second call an unchanged picture would be asked for again in the next
        // frame.
        if (!policy.needsDrawing(picture, pictureMayBeLost)) return false;
        policy.drawn(picture);
        return true;
    }

    // The test framework builds a new fixture for each test, so each one starts with a policy that
    // has drawn nothing.
    RedrawPolicy policy;
};

// With nothing drawn yet, the first picture counts as changed. The 599 frames after it compare
// equal and are skipped.
TEST_F(Frames, TheFirstFrameIsDrawnAndAnUnchangedPictureIsNeverDrawnAgain) {
    EXPECT_TRUE(frame(statusShown));
    for (int i = 1; i < 600; ++i) EXPECT_FALSE(frame(statusShown)) << "frame " << i;
}

TEST_F(Frames, EveryVisibleChangeIsDrawnInTheFrameItHappensAndOnlyThere) {
    struct Case {
        const char* what;
        PanelPicture before;
        PanelPicture after;
        bool drawn;
    };
    // What cannot be seen must not count as a change. With the display off, the texts, view, stamp
    // and notice are ignored, but opening or closing the port still draws. With no port open, the
    // view and its stamp are ignored too: 1 and 9 in place of the defaults cause no drawing.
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
        // A fresh policy makes the first frame of each case draw, whatever the case before it left
        // behind. The second frame proves that the starting picture has settled, so a drawing
        // after it can come only from the change.
        policy = RedrawPolicy{};
        ASSERT_TRUE(frame(c.before)) << c.what;
        ASSERT_FALSE(frame(c.before)) << c.what;
        EXPECT_EQ(frame(c.after), c.drawn) << c.what;
        // Holds for both kinds of case: a drawn picture is now the recorded one, and a skipped one
        // still compares equal to the picture before it.
        EXPECT_FALSE(frame(c.after)) << c.what << ": drawn again in the frame after";
    }
}

TEST_F(Frames, APictureTheWindowSystemMayHaveLostIsDrawnAgainAtOnce) {
    ASSERT_TRUE(frame(readoutShown));
    ASSERT_FALSE(frame(readoutShown));
    // The flag overrides the comparison for this one frame. It is not remembered, so the next
    // frame without it is skipped again.
    EXPECT_TRUE(frame(readoutShown, true));
    EXPECT_FALSE(frame(readoutShown));
}

// Closed, a mouse press and Other ask for no redraw by themselves. After such an event a frame is
// drawn only if the picture itself has changed.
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
