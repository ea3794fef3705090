// A line from the instrument is read only when it is plain text: well-formed UTF-8 without
// control characters but tab and carriage return.
#include "text/plain_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct PlainCase {
    // Also becomes part of the test's name, so keep it unique and to letters and digits.
    const char* name;
    std::string text;
    bool plain;
};

// Shows a failing case by name, where googletest would otherwise dump the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PlainCase& c) { return out << c.name; }

class PlainTextTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainTextTest, TakesOnlyWellFormedTextWithoutControls) {
    EXPECT_EQ(isPlainText(GetParam().text), GetParam().plain);
}

// The zero byte case needs its s suffix: as a plain literal it would end at the zero and test "A
// 1", which is plain. Literals are split before a digit because a hex escape would swallow it. The
// overlong pair C0 B1 would decode to 0x31, the digit 1, in a lax decoder.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlainTextTest,
    testing::Values(PlainCase{"Empty", "", true},
                    PlainCase{"LineWithTabAndCarriageReturn", "A\t0.53 V\r", true},
                    PlainCase{"Utf8", "\xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80", true},
                    PlainCase{"NoBreakSpaceIsACharacter", "\xc2\xa0" "1", true},
                    PlainCase{"ZeroByte", "A 1\0"s, false},
                    PlainCase{"Escape", "A \x1b[2J1", false},
                    PlainCase{"LineFeedInside", "A 1\n", false},
                    PlainCase{"Del", "A 1\x7f", false},
                    PlainCase{"C1ControlInUtf8", "A \xc2\x9b" "1", false},
                    PlainCase{"LoneHighByte", "A 1\xe9", false},
                    PlainCase{"CutCharacter", "A 1\xe2\x82", false},
                    PlainCase{"Overlong", "\xc0\xb1", false},
                    PlainCase{"Surrogate", "\xed\xa0\x80", false}),
    [](const testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

}  // namespace
