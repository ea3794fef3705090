// Which scene objects stand on the panel picture in each state of the display and the port.
#include <gtest/gtest.h>

#include <vector>

#include "panel/draw_pass.hpp"

namespace {

struct DrawCase {
    bool displayOn;
    bool portOpen;
    std::vector<Overlay> expected;
};

TEST(DrawPass, OverlaysFollowDisplayAndPortState) {
    const DrawCase cases[] = {
        {true, true, {Overlay::GlassView}},
        {true, false, {Overlay::StatusText, Overlay::GreenButton}},
        {false, true, {Overlay::BlueButton}},
        {false, false, {Overlay::BlueButton, Overlay::GreenButton}},
    };
    for (const DrawCase& c : cases) {
        EXPECT_EQ(overlaysFor(c.displayOn, c.portOpen), c.expected)
            << "displayOn=" << c.displayOn << " portOpen=" << c.portOpen;
    }
}

}  // namespace
