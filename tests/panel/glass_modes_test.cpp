#include "panel/views/glass_modes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "measure/limit_band.hpp"
#include "panel/views/readout_view.hpp"
#include "panel/views/statistics_view.hpp"

namespace {

TEST(GlassModes, RelativeShowsEachChannelMinusItsValueAtR) {
    GlassModes modes;
    modes.follow({53, -210, 115, std::nullopt});
    const auto before = modes.version();
    modes.toggleRelative();
    EXPECT_GT(modes.version(), before);
    EXPECT_EQ(modes.shown(), (ChannelReadout{0, 0, 0, std::nullopt}));
    // Inexact binary values, crossing zero and the edges of the rated range.
    modes.follow({210, -19999, -115, 19999});
    // Each shown value is the new one minus its reference: 210 - 53 = 157, -19999 + 210 = -19789,
    // -115 - 115 = -230.
    EXPECT_EQ(modes.shown(), (ChannelReadout{157, -19789, -230, 0}));  // C4 takes its first value as reference
    modes.follow({53, -210, std::nullopt, 20000});
    // C4 keeps 19999 as its reference, so 20000 shows as 1, and C3's missing value stays missing
    // rather than becoming -115.
    EXPECT_EQ(modes.shown(), (ChannelReadout{0, 0, std::nullopt, 1}));
    EXPECT_EQ(modes.shownAbsolute(), (ChannelReadout{53, -210, std::nullopt, 20000}));
    EXPECT_EQ(modes.relativeTo(0, 0), -53);
    modes.toggleRelative();  // R again: absolute
    EXPECT_EQ(modes.shown(), (ChannelReadout{53, -210, std::nullopt, 20000}));
    EXPECT_EQ(modes.relativeTo(0, 0), 0);
}

TEST(GlassModes, HoldKeepsTheValuesShownWhileReadingsGoOn) {
    GlassModes modes;
    modes.follow({53, 210, 115, -53});
    modes.toggleHold();
    modes.follow({1, 2, 3, 4});
    modes.follow({std::nullopt, std::nullopt, std::nullopt, std::nullopt});  // silence while held
    EXPECT_TRUE(modes.held());
    EXPECT_EQ(modes.shown(), (ChannelReadout{53, 210, 115, -53}));
    // REL taken while held starts from the live values; the held ones are shown against it.
    modes.follow({50, 200, 100, -50});
    modes.toggleRelative();
    // Held values minus live references: 53 - 50 = 3, 210 - 200 = 10, 115 - 100 = 15, -53 + 50 =
    // -3.
    EXPECT_EQ(modes.shown(), (ChannelReadout{3, 10, 15, -3}));
    modes.toggleHold();  // live again
    EXPECT_EQ(modes.shown(), (ChannelReadout{0, 0, 0, 0}));
    modes.follow({51, 200, 100, -50});
    EXPECT_EQ(modes.shown(), (ChannelReadout{1, 0, 0, 0}));
}

TEST(GlassModes, AConnectStartsLiveAndAbsolute) {
    GlassModes modes;
    modes.follow({53, 210, 115, -53});
    modes.toggleRelative();
    modes.toggleHold();
    const auto before = modes.version();
    modes.clear();
    EXPECT_GT(modes.version(), before);  // the glass is drawn again
    EXPECT_FALSE(modes.relative());
    EXPECT_FALSE(modes.held());
    // A reference of 53 left over from before clear() would show 157 here, and a leftover hold
    // would show the old values.
    modes.follow({210, 0, 0, 0});
    EXPECT_EQ(modes.shown(), (ChannelReadout{210, 0, 0, 0}));
}

// HI/LO leave at once and come back by the dead band, as the limit lines do; a value that came
// between two frames counts; HOLD keeps the marks with the values; a connect keeps the places.
TEST(LimitMark, FollowsTheDeadBandHoldAndConnect) {
    using Marks = std::array<std::string, channelCount>;
    const Marks none{"", "", "", ""};
    GlassModes modes(parseLimits({"C1=1.00:2.00/0.05", "C2=-1.15:"}).limits);
    const auto marks = [&modes] {
        Marks shown;
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            shown[channel] = modes.shownAbsolute()[channel] ? limitMark(modes.shownPlace(channel)) : "";
        return shown;
    };
    modes.follow({200, -115, 0, 0});
    EXPECT_EQ(marks(), none);
    modes.follow({201, -116, 0, 0});
    EXPECT_EQ(marks(), (Marks{"HI", "LO", "", ""}));
    modes.follow({196, -115, std::nullopt, 0});  // inside, not by the dead band yet
    EXPECT_EQ(marks(), (Marks{"HI", "LO", "", ""}));
    const auto before = modes.version();
    modes.followFinished({{195, -114, 0, 0}});  // came and went before the frame
    EXPECT_GT(modes.version(), before);
    modes.follow({199, -115, 0, 0});
    EXPECT_EQ(marks(), none);
    modes.follow({210, 0, 0, 0});
    modes.toggleHold();
    modes.follow({150, 0, 0, 0});
    EXPECT_EQ(marks(), (Marks{"HI", "", "", ""}));  // held with its value
    modes.toggleHold();
    EXPECT_EQ(marks(), none);
    modes.follow({99, std::nullopt, 0, 0});
    EXPECT_EQ(marks(), (Marks{"LO", "", "", ""}));
    modes.clear();  // a connect: the places go on, as the limit lines' do
    modes.follow({104, 0, 0, 0});
    EXPECT_EQ(marks(), (Marks{"LO", "", "", ""}));
    modes.follow({105, 0, 0, 0});
    EXPECT_EQ(marks(), none);
}

TEST(StatisticsSpan, HoursMinutesSeconds) {
    using namespace std::chrono;
    // Part seconds are cut, not rounded: 7999 ms is still 7 seconds.
    EXPECT_EQ(statisticsSpanText(milliseconds(7999)), "0:00:07");
    // Hours run on past 24 instead of wrapping into days.
    EXPECT_EQ(statisticsSpanText(hours(27) + minutes(13) + seconds(2)), "27:13:02");
    EXPECT_EQ(statisticsSpanText(-seconds(5)), "0:00:00");  // a clock set back
}

}  // namespace
