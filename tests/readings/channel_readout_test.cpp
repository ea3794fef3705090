#include "readings/channel_readout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace {

struct FormatCase {
    std::int32_t value;
    const char* text;
};

// gtest prints a failing case through this operator, so the report shows the value.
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
                    // The rated range's ends, and the negative values that give up the thousandths.
                    FormatCase{19999, "199.990"}, FormatCase{-9999, "-99.990"}, FormatCase{-10000, "-100.00"},
                    FormatCase{-10005, "-100.05"}, FormatCase{-19999, "-199.99"},
                    // Beyond it, the over-limit sign with the value's sign.
                    FormatCase{20000, "   0.L"}, FormatCase{1234567, "   0.L"}, FormatCase{INT32_MAX, "   0.L"},
                    FormatCase{-20000, "  -0.L"}, FormatCase{-1234567, "  -0.L"},
                    FormatCase{INT32_MIN, "  -0.L"}));

TEST(ComposeReadout, OneTaggedLinePerChannel) {
    EXPECT_EQ(composeReadout({0, 5, 42, 1234}), "C1  0.000\r\nC2  0.050\r\nC3  0.420\r\nC4 12.340\r\n");
}

// A channel without a value shows dashes; the silent instrument's readout has them on all four.
TEST(ComposeReadout, DashesForAChannelWithoutAValue) {
    // The dashes are six characters wide like a padded value, so the column stays aligned; the
    // other channels are unaffected.
    EXPECT_EQ(composeReadout(ChannelReadout{-1, std::nullopt, 210, 1234}),
              "C1 -0.010\r\nC2 --.---\r\nC3  2.100\r\nC4 12.340\r\n");
    EXPECT_EQ(noDataReadout(), "C1 --.---\r\nC2 --.---\r\nC3 --.---\r\nC4 --.---\r\n");
}

}  // namespace
