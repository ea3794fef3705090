/*
 * Checks the limit bands from their text form to the lines on the console. parseLimits turns
 * CHANNEL=LOW:HIGH/DEAD texts into one optional band per channel, in hundredths of a volt, or into
 * a problem text. placeIn judges one value on its own, while nextPlace also takes the place the
 * channel was in, so that a return needs the dead band. LimitWatch keeps that place between calls
 * of check and writes a line or calls its listener when it changes, so the order of the values fed
 * to it matters.
 */
#include "measure/limit_band.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "measure/limit_watch.hpp"

namespace {

TEST(LimitBand, AcceptedForms) {
    // C2 is given last but is expected at index 1: the bands are stored by channel, not in the
    // order of the texts. A leading plus, a missing whole part and a missing fraction are all
    // accepted, so +.25:1. reads as 25 to 100.
    const LimitsParse parse = parseLimits({"C1=-1.5:2.0", "C3=:5", "C4=0:", "C2=+.25:1."});
    ASSERT_EQ(parse.problem, "");
    EXPECT_EQ(bandText(*parse.limits[0]), "-1.50..2.00");
    EXPECT_EQ(bandText(*parse.limits[1]), "0.25..1.00");
    EXPECT_EQ(bandText(*parse.limits[2]), "..5.00");
    EXPECT_EQ(bandText(*parse.limits[3]), "0.00..");
    EXPECT_FALSE(parseLimits({"C2=1:1"}).limits[0]);
    // The sign has to survive a whole part of zero: -0.05 is -5, not 5. Two equal ends make a
    // valid band of one value.
    EXPECT_EQ(*parseLimits({"C2=-0.05:-0.05"}).limits[1]->high, -5);
    // Seven whole digits are the most taken; the result, -999999999, still fits 32 bits. Eight
    // digits are refused as too large in the next test.
    EXPECT_EQ(*parseLimits({"C1=-9999999.99:"}).limits[0]->low, -999999999);
}

TEST(LimitBand, RefusedFormsSayWhy) {
    // The texts are compared whole, so any change of wording has to be made here too. The escape
    // byte is expected back as the four visible characters \x1B, so that an argument quoted in a
    // message can't act on the terminal. For 1:2 the width is 100, which allows a dead band of up
    // to 50; 0.51 is just past that.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"C3=:"}, "--limit C3=:: give a low end, a high end or both"},
        {{"C1=2:1"}, "--limit C1=2:1: the low end 2.00 is above the high end 1.00"},
        {{"C5=0:1"}, "--limit C5=0:1: the channel is C1, C2, C3 or C4, not 'C5'"},
        {{"C0=0:1"}, "--limit C0=0:1: the channel is C1, C2, C3 or C4, not 'C0'"},
        {{"c1=0:1"}, "--limit c1=0:1: the channel is C1, C2, C3 or C4, not 'c1'"},
        {{"C1=0:1", "C1=2:3"}, "--limit C1 given twice"},
        {{"C1=1.234:2"}, "--limit C1=1.234:2: '1.234' has more than two decimals (readings are in hundredths)"},
        {{"C1=1e3:"}, "--limit C1=1e3:: '1e3' is not a number"},
        {{"C1=-:1"}, "--limit C1=-:1: '-' is not a number"},
        {{"C1= 1:2"}, "--limit C1= 1:2: ' 1' is not a number"},
        {{"C1=0:12345678"}, "--limit C1=0:12345678: '12345678' is too large"},
        {{"C1=0:1:2"}, "--limit takes CHANNEL=LOW:HIGH or CHANNEL=LOW:HIGH/DEAD (C1=-1.5:2.0, C3=:5, C4=0:, C1=1:2/0.05), not 'C1=0:1:2'"},
        {{"C1"}, "--limit takes CHANNEL=LOW:HIGH or CHANNEL=LOW:HIGH/DEAD (C1=-1.5:2.0, C3=:5, C4=0:, C1=1:2/0.05), not 'C1'"},
        {{"C1=2"}, "--limit takes CHANNEL=LOW:HIGH or CHANNEL=LOW:HIGH/DEAD (C1=-1.5:2.0, C3=:5, C4=0:, C1=1:2/0.05), not 'C1=2'"},
        {{"C1=0:\x1b[2J"}, "--limit C1=0:\\x1B[2J: '\\x1B[2J' is not a number"},
        {{"C1=1:2/0.51"}, "--limit C1=1:2/0.51: the dead band 0.51 is more than half the band's width 1.00"},
        {{"C1=1:1/0.01"}, "--limit C1=1:1/0.01: the dead band 0.01 is more than half the band's width 0.00"},
        {{"C1=1:2/-0.05"}, "--limit C1=1:2/-0.05: the dead band -0.05 is below zero"},
        {{"C1=1:2/"}, "--limit C1=1:2/: '' is not a number"},
        {{"C1=1:2/0.1/0.2"}, "--limit C1=1:2/0.1/0.2: '0.1/0.2' is not a number"},
        {{"C1=1:2/0.005"}, "--limit C1=1:2/0.005: '0.005' has more than two decimals (readings are in hundredths)"},
        {{"C1=:5/12345678"}, "--limit C1=:5/12345678: '12345678' is too large"},
        {{"C1=1/2:3"}, "--limit C1=1/2:3: '1/2' is not a number"},
        {{"C1=:/0.05"}, "--limit C1=:/0.05: give a low end, a high end or both"},
    };
    for (const auto& [texts, problem] : cases) {
        const LimitsParse parse = parseLimits(texts);
        EXPECT_EQ(parse.problem, problem) << texts.back();
        // A refusal leaves no band at all, not even the valid first one when C1 is given twice.
        for (const auto& band : parse.limits) EXPECT_FALSE(band) << texts.back();
    }
}

TEST(LimitBand, ValueEqualToAnEndIsWithin) {
    const LimitBand band{-150, 200};
    EXPECT_EQ(placeIn(band, -150), BandPlace::within);
    EXPECT_EQ(placeIn(band, 200), BandPlace::within);
    EXPECT_EQ(placeIn(band, 201), BandPlace::above);
    EXPECT_EQ(placeIn(band, -151), BandPlace::below);
    // A missing end sets no bound on that side, however far out the value is.
    EXPECT_EQ(placeIn(LimitBand{std::nullopt, 500}, -2000000000), BandPlace::within);
    EXPECT_EQ(placeIn(LimitBand{0, std::nullopt}, 2000000000), BandPlace::within);
    EXPECT_EQ(placeIn(LimitBand{0, std::nullopt}, -1), BandPlace::below);
}

TEST(LimitWatch, OneLineOnLeavingAndOneOnReturning) {
    std::ostringstream console;
    const LimitsParse parse = parseLimits({"C1=-1.5:2.0", "C3=:5"});
    LimitWatch watch(parse.limits, console);
    EXPECT_FALSE(watch.check(0, 200));
    EXPECT_TRUE(watch.check(0, 213));
    EXPECT_TRUE(watch.check(0, 250));   // still above: no line
    // Going from one side to the other is a change of place too, so it gives its own line without
    // a return in between.
    EXPECT_TRUE(watch.check(0, -162));  // straight from above to below
    // The width is 350, of which 1 % is 3.5, rounded to 4. Coming from below, the channel is back
    // at -150 + 4 = -146, so this is the first value that counts as returned.
    EXPECT_FALSE(watch.check(0, -146));  // inside by the default dead band of 0.04
    EXPECT_FALSE(watch.check(1, 99999));  // no band
    EXPECT_TRUE(watch.check(2, 501));
    // C3 has one open end, so its dead band is 1 and 500 - 1 = 499 is just enough to return.
    EXPECT_FALSE(watch.check(2, 499));
    EXPECT_EQ(console.str(),
              "C1 above 2.00 V: 2.13 V\n"
              "C1 below -1.50 V: -1.62 V\n"
              "C1 back within -1.50..2.00 V\n"
              "C3 above 5.00 V: 5.01 V\n"
              "C3 back within ..5.00 V\n");
}

TEST(LimitBand, DeadBandGivenOrByDefault) {
    // The cap of half the width goes before the minimum of 0.01 V: for 0:0.01 the width is 1, half
    // of it is 0 in whole hundredths, and the dead band is 0. With an open end there is no width
    // to compare with, so even 1234567 is accepted. The widest band has a width of 1999999998,
    // whose hundredth rounds to 20000000.
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"C1=1.00:2.00/0.05", 5}, {"C1=1:2/+.5", 50},  // exactly half the width
        {"C1=1:2/0", 0},          {"C1=:5/0.25", 25},   {"C1=0:/1234567", 123456700},
        // 1 % of the width, rounded, at least 0.01 V, at most half the width; 0.01 V when open.
        {"C1=1:2", 1}, {"C1=-1.5:2.0", 4}, {"C1=0:10", 10}, {"C1=0:2.49", 2}, {"C1=0:0.02", 1},
        {"C1=0:0.01", 0}, {"C1=1:1", 0}, {"C1=:5", 1}, {"C1=-0.53:", 1},
        {"C1=-9999999.99:9999999.99", 20000000},
    };
    for (const auto& [text, deadBand] : cases) {
        const LimitsParse parse = parseLimits({text});
        ASSERT_EQ(parse.problem, "") << text;
        EXPECT_EQ(parse.limits[0]->deadBand, deadBand) << text;
    }
    EXPECT_EQ(bandText(*parseLimits({"C1=1:2/0.05"}).limits[0]), "1.00..2.00");
}

// Each value of a run, and the place it leaves the channel at: A above, B below, W within.
TEST(LimitBand, LeavesAtOnceAndReturnsByTheDeadBand) {
    struct Case {
        LimitBand band;
        std::vector<std::int32_t> values;
        std::string places;
    };
    // In the first case the channel goes out at 201 and stays above through 200 and 196, although
    // both lie in the band; 195 = 200 - 5 brings it back.
    const std::vector<Case> cases{
        {{100, 200, 5}, {200, 201, 200, 201, 200, 201, 196, 195}, "WAAAAAAW"},  // hovering at the high end
        {{100, 200, 5}, {100, 99, 100, 99, 104, 105}, "WBBBBW"},                 // and at the low end
        {{100, 200, 5}, {201, 99, 104, 201}, "ABBA"},                            // across, each at once
        {{100, 200, 0}, {201, 200, 99, 100}, "AWBW"},                            // no dead band
        {{std::nullopt, 500, 1}, {501, 500, 499, 501}, "AAWA"},
        {{-115, std::nullopt, 1}, {-116, -115, -114}, "BBW"},
        {{100, 100, 0}, {101, 100, 99, 100}, "AWBW"},  // a band of one value
    };
    for (const Case& c : cases) {
        std::string places;
        BandPlace place = BandPlace::within;
        for (const std::int32_t value : c.values) {
            // The result is fed back as the next call's starting place. Starting from within every
            // time would lose the dead band: 200 after 201 would read W at once.
            place = nextPlace(c.band, place, value);
            places += place == BandPlace::above ? 'A' : place == BandPlace::below ? 'B' : 'W';
        }
        EXPECT_EQ(places, c.places) << bandText(c.band) << " dead band " << c.band.deadBand;
    }
}

// A value hovering at an end: one line and one alarm, and the return once inside by the dead
// band; the statistics still count each value itself as inside or out.
TEST(LimitWatch, AValueHoveringAtAnEndGivesOneChange) {
    std::ostringstream console;
    std::vector<std::string> heard;
    LimitWatch watch(parseLimits({"C1=1.00:2.00/0.05"}).limits, console);
    watch.setListener([&heard](const LimitChange& change) {
        heard.push_back(std::string(placeName(change.place)) + " " + std::to_string(change.hundredths));
    });
    int outside = 0;
    // check answers for the value itself, not for the place: the 500 values of 201 count as
    // outside and the 500 of 200 do not, though the channel stays above throughout.
    for (int i = 0; i < 1000; ++i) outside += watch.check(0, i % 2 == 0 ? 201 : 200) ? 1 : 0;
    EXPECT_EQ(outside, 500);
    EXPECT_EQ(heard, (std::vector<std::string>{"above 201"}));
    // 196 is in the band but still above 200 - 5, so the listener hears nothing until 195.
    EXPECT_FALSE(watch.check(0, 196));
    EXPECT_FALSE(watch.check(0, 195));
    EXPECT_EQ(heard, (std::vector<std::string>{"above 201", "within 195"}));
    EXPECT_EQ(console.str(), "C1 above 2.00 V: 2.01 V\nC1 back within 1.00..2.00 V\n");
}

TEST(LimitWatch, AFloodIsHeldBackAndCounted) {
    std::ostringstream console;
    ConsoleFloodLimit::Clock::time_point now{};
    LimitWatch watch(parseLimits({"C4=0:"}).limits, console, [&now] { return now; });
    // Each of the 30 values changes the place, since 1 is just past the default dead band of 1
    // above the low end. The clock stands still meanwhile, so 10 lines pass and 20 are held back.
    for (int i = 0; i < 30; ++i) watch.check(3, i % 2 == 0 ? -1 : 1);
    now += std::chrono::seconds(2);
    watch.reportHeldBack();
    const std::string text = console.str();
    // The search starts before the final newline, so it finds the end of the line before and
    // leaves just the last line.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "20 more limit lines were held back\n");
    EXPECT_EQ(text.rfind("C4 below 0.00 V: -0.01 V\nC4 back within 0.00.. V\n", 0), 0u);
}

}  // namespace
