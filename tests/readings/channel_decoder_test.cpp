#include "readings/channel_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console_capture.hpp"

namespace {

using namespace std::string_literals;

std::string errorLineFor(const std::string& rawLine) {
    return "Error: std::stof(line.substr(2)) with line <<" + rawLine + ">>\n";
}

// Each case starts with nothing held back by the error lines' rate limit.
void startUnlimited() {
    ConsoleCapture earlierCases;
    unreadableLineReports().reportAllHeldBack();
}

struct LineCase {
    const char* name;
    std::string line;  // as it came, without its line feed
    int channel;
    std::optional<std::int32_t> hundredths;
    std::string console;  // error lines expected on standard output
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

class DecodeLineTest : public testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { startUnlimited(); }
};

TEST_P(DecodeLineTest, GivesTheChannelValueAndErrorLine) {
    const LineCase& c = GetParam();
    ConsoleCapture console;
    const DecodedLine decoded = decodeLine(c.line);
    EXPECT_EQ(decoded.channel, c.channel);
    EXPECT_EQ(decoded.hundredths, c.hundredths);
    EXPECT_EQ(console.output(), c.console);
    EXPECT_TRUE(console.flushed());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeLineTest,
    testing::Values(
        // The tags: "A " to "D " (or a tab), "C1" to "C4"; anything else names no channel.
        LineCase{"LetterTag", "A 1.5\r", 0, 150, ""}, LineCase{"LetterTagTab", "D\t10", 3, 1000, ""},
        LineCase{"LetterTagC", "C 2.10\r", 2, 210, ""}, LineCase{"NumberedTag", "C1 0.53\r", 0, 53, ""},
        LineCase{"NumberedTagC4", "C4 -0.59\r", 3, -59, ""}, LineCase{"OtherTag", "1:2.25\r", untaggedLine, 225, ""},
        LineCase{"NoSuchChannel", "C5 1", untaggedLine, 100, ""}, LineCase{"LowerCase", "a 1", untaggedLine, 100, ""},
        LineCase{"LetterWithoutSpace", "A1.5", untaggedLine, 50, ""},
        LineCase{"Utf8Tag", "\xc2\xb5 -0.5\r", untaggedLine, -50, ""},
        // The number after the first two bytes, read exactly.
        LineCase{"WhiteSpaceBeforeNumber", "C1    7\r", 0, 700, ""}, LineCase{"ExactHundredths", "B 1.15\r", 1, 115, ""},
        LineCase{"ExponentForm", "C1 1.5e2\r", 0, 15000, ""}, LineCase{"HexForm", "C2 0x1p4\r", 1, 1600, ""},
        // After the number only white space and the unit.
        LineCase{"Unit", "C1 3.5V\r", 0, 350, ""}, LineCase{"LowerCaseUnit", "B 2.10v", 1, 210, ""},
        LineCase{"SpacedUnit", "A\t0.53 \tV \t\r", 0, 53, ""}, LineCase{"TrailingSpace", "D 1.15 \t \r", 3, 115, ""},
        // Lines without a usable number: reported with all their bytes, terminal controls escaped.
        LineCase{"NotANumber", "C1 abc\r", 0, std::nullopt, errorLineFor("C1 abc\r")},
        LineCase{"Err", "A ERR\r", 0, std::nullopt, errorLineFor("A ERR\r")},
        LineCase{"TooLarge", "C1 1e9\r", 0, std::nullopt, errorLineFor("C1 1e9\r")},
        LineCase{"FloatOverflow", "C1 1e40\r", 0, std::nullopt, errorLineFor("C1 1e40\r")},
        LineCase{"Infinity", "C2 -INFINITY", 1, std::nullopt, errorLineFor("C2 -INFINITY")},
        LineCase{"NotANumberForm", "C3 NAN(1)", 2, std::nullopt, errorLineFor("C3 NAN(1)")},
        // Junk after the number: the whole line is unreadable, not the number in front of it.
        LineCase{"DecimalComma", "C 1,5\r", 2, std::nullopt, errorLineFor("C 1,5\r")},
        LineCase{"TwoNumbers", "B 12 34\r", 1, std::nullopt, errorLineFor("B 12 34\r")},
        LineCase{"TwoPoints", "C 1.2.3\r", 2, std::nullopt, errorLineFor("C 1.2.3\r")},
        LineCase{"Range", "D 7-8", 3, std::nullopt, errorLineFor("D 7-8")},
        LineCase{"TwoUnits", "A 0.53 VV", 0, std::nullopt, errorLineFor("A 0.53 VV")},
        LineCase{"OtherUnit", "A 0.53 mV", 0, std::nullopt, errorLineFor("A 0.53 mV")},
        LineCase{"ExponentWithoutDigits", "A 1eV", 0, std::nullopt, errorLineFor("A 1eV")},
        LineCase{"JunkOfAnotherTag", "x\"3garbage", untaggedLine, std::nullopt, errorLineFor("x\"3garbage")},
        // Noise: control bytes (but tab and carriage return) or bytes that are not UTF-8
        // anywhere in the line, its tag included.
        LineCase{"ZeroByteAfterTheNumber", "C1 1\0" "2\r"s, 0, std::nullopt, errorLineFor("C1 1\\x002\r")},
        LineCase{"ControlBytesTag", "\0\x1b-0.5\r"s, untaggedLine, std::nullopt, errorLineFor("\\x00\\x1B-0.5\r")},
        LineCase{"NotUtf8AfterTheNumber", "A 2.10\xe9", 0, std::nullopt, errorLineFor("A 2.10\\xE9")},
        LineCase{"NotUtf8Tag", "\xb5\xe9" "4", untaggedLine, std::nullopt, errorLineFor("\\xB5\\xE94")},
        LineCase{"C1ControlInUtf8", "A 2\xc2\x85", 0, std::nullopt, errorLineFor("A 2\\xC2\\x85")},
        LineCase{"ZeroByteBeforeTheNumber", "C1 \0" "5\r"s, 0, std::nullopt, errorLineFor("C1 \\x005\r")},
        LineCase{"TerminalControlsEscaped", "C1 \x1b]0;owned\x07\x1b[2J\x7f\t\r", 0, std::nullopt,
                 errorLineFor("C1 \\x1B]0;owned\\x07\\x1B[2J\\x7F\t\r")}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(DecodeLine, AFloodOfUnreadableLinesIsHeldBackAfterTen) {
    startUnlimited();
    ConsoleCapture console;
    std::string shown;
    for (int i = 0; i < 25; ++i) {
        const std::string line = "C1 x" + std::to_string(i) + "\r";
        EXPECT_FALSE(decodeLine(line).hundredths);
        if (i < 10) shown += errorLineFor(line);
    }
    EXPECT_EQ(console.output(), shown);
    unreadableLineReports().reportAllHeldBack();  // as when the port closes
    EXPECT_EQ(console.output(), shown + "Error: 15 more unreadable lines were held back\n");
    EXPECT_TRUE(console.flushed());
}

}  // namespace
