#include "channel_readout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console_capture.hpp"

namespace {

struct FormatCase {
    std::int32_t value;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.value; }

class FormatChannelValueTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatChannelValueTest, WritesUnitsWithThreeDecimals) {
    EXPECT_EQ(formatChannelValue(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatChannelValueTest,
    testing::Values(FormatCase{0, " 0.000"}, FormatCase{5, " 0.050"}, FormatCase{42, " 0.420"},
                    FormatCase{100, " 1.000"}, FormatCase{123, " 1.230"}, FormatCase{1234, "12.340"},
                    FormatCase{9999, "99.990"}, FormatCase{10000, "100.000"}, FormatCase{12345, "123.450"},
                    FormatCase{-10, " -.100"}, FormatCase{-50, " -.500"}, FormatCase{-99, " -.990"},
                    FormatCase{-123, "-1.230"}, FormatCase{-1234, "-12.340"},
                    // One to nine negative hundredths keep their real value.
                    FormatCase{-1, "-0.010"}, FormatCase{-5, "-0.050"}, FormatCase{-9, "-0.090"},
                    FormatCase{INT32_MAX, "21474836.470"}, FormatCase{INT32_MIN, "-21474836.480"}));

TEST(ComposeReadout, OneTaggedLinePerChannel) {
    EXPECT_EQ(composeReadout({0, 5, 42, 1234}), "C1  0.000\r\nC2  0.050\r\nC3  0.420\r\nC4 12.340\r\n");
}

struct ReadoutCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> readout;  // nullopt: the readout is left as it is
    bool beginsInsideLine = false;       // the bytes before the read stopped inside a line
};

std::ostream& operator<<(std::ostream& out, const ReadoutCase& c) { return out << c.name; }

class ReadoutTextForTest : public testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTextForTest, RebuildsOnlyOnFourValuesOrSilence) {
    const ReadoutCase& c = GetParam();
    ConsoleCapture console;  // keeps the decoder's error lines out of the test log
    const ReadResult read{std::vector<char>(c.bytes.begin(), c.bytes.end()),
                          static_cast<std::int32_t>(c.bytes.size()), c.beginsInsideLine};
    EXPECT_EQ(readoutTextFor(read), c.readout);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadoutTextForTest,
    testing::Values(
        ReadoutCase{"FourValues", "A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n",
                    "C1  1.500\r\nC2  2.250\r\nC3  -.500\r\nC4 10.000\r\n"},
        ReadoutCase{"NoBytes", "", "C1 --.---\r\nC2 --.---\r\nC3 --.---\r\nC4 --.---\r\n"},
        // Four real readings of -0.01 are a measurement, not silence.
        ReadoutCase{"FourMinusOneHundredths", "C1 -0.01\nC2 -0.01\nC3 -0.01\nC4 -0.01\n",
                    "C1 -0.010\r\nC2 -0.010\r\nC3 -0.010\r\nC4 -0.010\r\n"},
        ReadoutCase{"ThreeValues", "C1 1\r\nC2 2\r\nC3 3\r\n", std::nullopt},
        ReadoutCase{"EightValues", "C1 1\nC2 2\nC3 3\nC4 4\nC1 1\nC2 2\nC3 3\nC4 4\n", std::nullopt},
        ReadoutCase{"FourthLineNotANumber", "C1 1\r\nC2 2\r\nC3 3\r\nC4 x\r\n", std::nullopt},
        ReadoutCase{"BytesButNoLine", "C1 1.5", std::nullopt},
        // The rest of a burst cut inside its first line still has four line ends: ".234" would
        // show as C1 34.000. Whatever a read that began inside a line decodes to is not shown.
        ReadoutCase{"BeginsInsideLine", ".234\r\nB 3.3\r\nC -0.5\r\nD 12\r\n", std::nullopt, true},
        ReadoutCase{"BeginsInsideLineWithWholeLinesOnly", "\r\nA 1\r\nB 2\r\nC 3\r\nD 4\r\n", std::nullopt,
                    true},
        ReadoutCase{"SilenceAfterAFragment", "", "C1 --.---\r\nC2 --.---\r\nC3 --.---\r\nC4 --.---\r\n",
                    true}),
    [](const testing::TestParamInfo<ReadoutCase>& info) { return std::string(info.param.name); });

// The values a read shows are what the recorder gets: none for silence or a wrong count.
TEST(ReadoutUpdateFor, HandsOnTheFourValuesItShows) {
    ConsoleCapture console;
    const auto update = [](const std::string& bytes) {
        return readoutUpdateFor(
            {std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())});
    };
    EXPECT_EQ(update("A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n").shownValues,
              (std::vector<std::int32_t>{150, 225, -50, 1000}));
    const ReadoutUpdate silence = update("");
    EXPECT_TRUE(silence.text);
    EXPECT_TRUE(silence.shownValues.empty());
    EXPECT_TRUE(update("C1 1\r\nC2 2\r\nC3 3\r\n").shownValues.empty());
    EXPECT_TRUE(update("C1 1\nC2 2\nC3 3\nC4 4\nC1 1\nC2 2\nC3 3\nC4 4\n").shownValues.empty());
}

}  // namespace
