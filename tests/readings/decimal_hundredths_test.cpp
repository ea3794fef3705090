#include "readings/decimal_hundredths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "decimal_reference.hpp"

namespace {

using namespace std::string_literals;

struct NumberCase {
    std::string text;
    std::optional<std::int32_t> hundredths;  // nullopt: no usable number
};

std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << '"' << c.text << '"'; }

class ExactDecimalTest : public testing::TestWithParam<NumberCase> {};

// Each value as its digits say, none a binary fraction's neighbour: 2.10 is 210, not 209.
TEST_P(ExactDecimalTest, AgreesWithTheTableAndTheReference) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(hundredthsOf(c.text), c.hundredths);
    EXPECT_EQ(decimal_reference::hundredths(c.text), c.hundredths) << "the reference disagrees with the table";
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExactDecimalTest,
    testing::Values(
        // Two-decimal values whose nearest float or double lies below them.
        NumberCase{"2.10", 210}, NumberCase{"0.53", 53}, NumberCase{"1.05", 105}, NumberCase{"1.15", 115},
        NumberCase{"-0.59", -59}, NumberCase{"-2.10", -210}, NumberCase{"0.29", 29}, NumberCase{"4.35", 435},
        NumberCase{"-199.99", -19999}, NumberCase{"199.99", 19999},
        // Further digits are cut toward zero.
        NumberCase{"12.345", 1234}, NumberCase{"-12.345", -1234}, NumberCase{"-0.009", 0}, NumberCase{"0.009", 0},
        NumberCase{"1.999999999", 199}, NumberCase{"-1.999999999", -199},
        // Exponents move the point exactly.
        NumberCase{"105e-2", 105}, NumberCase{"2.5e-1", 25}, NumberCase{"1.5e2", 15000}, NumberCase{"1.15E+1", 1150},
        NumberCase{"0.0000000000000000000000001e27", 10000}, NumberCase{"1e-50", 0}, NumberCase{"0e999999999999", 0},
        // Forms of the digits and the point.
        NumberCase{".5", 50}, NumberCase{"5.", 500}, NumberCase{"-.5", -50}, NumberCase{"+7", 700},
        NumberCase{"000012.3400", 1234}, NumberCase{"-0", 0},
        // The range of std::int32_t, and past it.
        NumberCase{"21474836.47", INT32_MAX}, NumberCase{"21474836.479", INT32_MAX}, NumberCase{"21474836.48", {}},
        NumberCase{"-21474836.48", INT32_MIN}, NumberCase{"-21474836.489", INT32_MIN},
        NumberCase{"-21474836.49", {}}, NumberCase{"1e9", {}}, NumberCase{"1e40", {}},
        NumberCase{"99999999999999999999", {}}));

struct PrefixCase {
    std::string text;
    std::optional<std::int32_t> hundredths;
};

std::ostream& operator<<(std::ostream& out, const PrefixCase& c) { return out << '"' << c.text << '"'; }

class NumberPrefixTest : public testing::TestWithParam<PrefixCase> {};

// What counts as a number is what the C library's conversion takes: white space first, the
// longest prefix that forms a number, hexadecimal forms; a zero byte ends the number.
TEST_P(NumberPrefixTest, TakesTheLongestNumberAtTheStart) { EXPECT_EQ(hundredthsOf(GetParam().text), GetParam().hundredths); }

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberPrefixTest,
    testing::Values(PrefixCase{"   7", 700}, PrefixCase{"\t\r\v\f+7\r", 700}, PrefixCase{"3.5V", 350},
                    PrefixCase{"1e", 100}, PrefixCase{"1e+", 100}, PrefixCase{"1.5e2x", 15000}, PrefixCase{"1\0" "2"s, 100},
                    PrefixCase{"", {}}, PrefixCase{".", {}}, PrefixCase{"-", {}}, PrefixCase{"+.e1", {}},
                    PrefixCase{"abc", {}}, PrefixCase{"- 5", {}}, PrefixCase{"\0" "5"s, {}},
                    PrefixCase{"inf", {}}, PrefixCase{"-INFINITY", {}}, PrefixCase{"nan", {}}, PrefixCase{"NAN(1)", {}},
                    // Hexadecimal digits and binary exponents, exactly too.
                    PrefixCase{"0x1p4", 1600}, PrefixCase{"0X1P-1", 50}, PrefixCase{"0x.8", 50},
                    PrefixCase{"-0x1.8p1", -300}, PrefixCase{"0x1p-149", 0}, PrefixCase{"0x0000000000000000000001p0", 100},
                    // 1.28 cut short in hexadecimal lies just below it: 127, where rounding gives 128.
                    PrefixCase{"0x1.47AE147AE147AE147AE147AEp0", 127}, PrefixCase{"0x1p31", {}},
                    PrefixCase{"0x147AE14p-16", 32767}, PrefixCase{"-0x1p24", -1677721600},
                    PrefixCase{"0x1p25", {}},
                    // "0x" without a hexadecimal digit is the number 0 followed by text.
                    PrefixCase{"0x", 0}, PrefixCase{"0xg", 0}, PrefixCase{"0x.p1", 0}));

// Where the number ends, so that what follows it can be judged: an exponent or a hexadecimal
// form without its digits is not part of it.
TEST(LeadingNumber, EndsWhereTheNumberEnds) {
    const struct {
        std::string text;
        std::size_t length;
    } cases[] = {{" \t7 V", 3},  {"1.2.3", 3}, {"1e+", 1}, {"1.5e2x", 5}, {"0xg", 1},
                 {"0x1p4V", 5}, {"-0x1.8p1 ", 8}, {"12 34", 2}, {"7-8", 1}, {"1\0" "2"s, 1}};
    for (const auto& c : cases) {
        const LeadingNumber number = leadingNumberOf(c.text);
        EXPECT_TRUE(number.hundredths.has_value()) << c.text;
        EXPECT_EQ(number.length, c.length) << c.text;
    }
}

// Random decimal strings of up to nine digits, with signs, points and exponents, each against
// the reference; the seed is fixed, so a failure comes back the same.
TEST(ExactDecimal, RandomNumbersAgreeWithTheReference) {
    std::mt19937 random(20261215);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const signs[] = {"", "", "-", "+"};
    const char* const fronts[] = {"", "", " ", "\t"};
    const std::string tails[] = {"", "\r", "V", " 5", "\0" "9"s};
    for (int run = 0; run < 200000; ++run) {
        std::string number = signs[pick(0, 3)];
        const int digits = pick(1, 9);
        const int point = pick(-1, digits);  // -1: no point
        for (int i = 0; i < digits; ++i) {
            if (i == point) number += '.';
            number += static_cast<char>('0' + pick(0, 9));
        }
        if (point == digits) number += '.';
        if (pick(0, 2) == 0) {
            number += pick(0, 1) == 0 ? 'e' : 'E';
            number += signs[pick(0, 3)];
            number += std::to_string(pick(0, 12));
        }
        const std::string text = fronts[pick(0, 3)] + number + tails[pick(0, 4)];
        ASSERT_EQ(hundredthsOf(text), decimal_reference::hundredths(number)) << '"' << text << '"';
    }
}

}  // namespace
