/*
 * Checks the conversion between whole hundredths of a volt and decimal text in both directions. A
 * table of values drives formatVolts, while a plain test gives hundredthsOfVolts texts it must
 * take and texts it must refuse. Both reach the two ends of the 32-bit range.
 */
#include "readings/volts_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

struct VoltsCase {
    std::int32_t hundredths;
    const char* text;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const VoltsCase& c) { return out << c.hundredths; }

class FormatVoltsTest : public testing::TestWithParam<VoltsCase> {};

TEST_P(FormatVoltsTest, TwoDecimalsFromTheHundredths) {
    EXPECT_EQ(formatVolts(GetParam().hundredths), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatVoltsTest,
                         testing::Values(VoltsCase{0, "0.00"}, VoltsCase{5, "0.05"}, VoltsCase{99, "0.99"},
                                         VoltsCase{150, "1.50"}, VoltsCase{1000, "10.00"}, VoltsCase{-5, "-0.05"},
                                         VoltsCase{-50, "-0.50"}, VoltsCase{-100, "-1.00"},
                                         VoltsCase{-1234, "-12.34"}, VoltsCase{INT32_MAX, "21474836.47"},
                                         VoltsCase{INT32_MIN, "-21474836.48"}));

TEST(HundredthsOfVolts, ValuesNeedExactlyTwoDecimals) {
    EXPECT_EQ(hundredthsOfVolts("0.53"), 53);
    EXPECT_EQ(hundredthsOfVolts("-1.15"), -115);
    EXPECT_EQ(hundredthsOfVolts("21474836.47"), INT32_MAX);
    EXPECT_EQ(hundredthsOfVolts("-21474836.48"), INT32_MIN);
    // 21474836.48 is refused because it is one hundredth above INT32_MAX, although its negative is
    // exactly INT32_MIN.
    for (const char* text : {"1.5", "1.500", "1", ".50", "-.50", "+1.50", "1,50", "1.5x", "1e2.00", " 1.50",
                             "21474836.48", "nan", "-", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(hundredthsOfVolts(text));
    }
}

}  // namespace
