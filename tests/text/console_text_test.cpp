// Text from the instrument or a device name is printed with every byte that could act on the
// terminal written as \xNN.
#include "text/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct SafeCase {
    const char* name;
    std::string text;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const SafeCase& c) { return out << c.name; }

class ConsoleSafeTest : public testing::TestWithParam<SafeCase> {};

TEST_P(ConsoleSafeTest, EscapesWhatActsOnATerminal) { EXPECT_EQ(consoleSafe(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleSafeTest,
    testing::Values(
        SafeCase{"PlainLineKeepsTabAndCarriageReturn", "C1 abc\t1,5 V\r", "C1 abc\t1,5 V\r"},
        SafeCase{"EscapeSequences", "C1 \x1b]0;owned\x07\x1b[2J\r", "C1 \\x1B]0;owned\\x07\\x1B[2J\r"},
        SafeCase{"EveryOtherC0ByteAndDel", "\0\x01\x08\x0a\x0b\x0c\x0e\x1f\x7f"s,
                 "\\x00\\x01\\x08\\x0A\\x0B\\x0C\\x0E\\x1F\\x7F"},
        SafeCase{"Utf8IsKept", "FT232R \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80", "FT232R \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80"},
        // U+009B is a CSI to terminals that take C1 controls; a lone 0x9B is one in 8-bit mode.
        SafeCase{"C1ControlsInUtf8AndAlone", "a\xc2\x9b" "2J b\x9b" "2J c\xc2\xa0", "a\\xC2\\x9B2J b\\x9B2J c\xc2\xa0"},
        // Overlong forms could decode to ESC in a lax terminal; a journal stores a line with
        // any byte outside UTF-8 as binary.
        SafeCase{"OverlongAndStrayBytes", "\xc0\x9b \xe0\x80\x9b \xe9t\xff", "\\xC0\\x9B \\xE0\\x80\\x9B \\xE9t\\xFF"},
        SafeCase{"Latin1HighBytes", "caf\xe9 \xa0\xb0" "C \xc3\xa9", "caf\\xE9 \\xA0\\xB0C \xc3\xa9"},
        SafeCase{"SurrogateAndBeyondU10FFFF", "\xed\xa0\x80 \xf4\x90\x80\x80", "\\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
        SafeCase{"CutCharacterAtTheEnd", "ok\xe2\x82", "ok\\xE2\\x82"},
        SafeCase{"CutCharacterBeforeACharacter", "\xe2\x82\xc3\xa9", "\\xE2\\x82\xc3\xa9"}),
    [](const testing::TestParamInfo<SafeCase>& info) { return std::string(info.param.name); });

// An echo is cut at a character, never inside one, and made safe after the cut.
TEST(ConsoleEcho, CutsLongTextAtACharacter) {
    EXPECT_EQ(consoleEcho("mqtt://h/p", 10), "mqtt://h/p");
    EXPECT_EQ(consoleEcho(std::string(70000, 'a')), std::string(120, 'a') + "...");
    EXPECT_EQ(consoleEcho("ab\xc3\xbc\x1b[2J", 3), "ab\xc3\xbc...");
    EXPECT_EQ(consoleEcho("a\x1b\x1b\x1b", 2), "a\\x1B...");
    EXPECT_EQ(consoleEcho("", 5), "");
}

}  // namespace
