#include "channel_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_capture.hpp"

namespace {

using Values = std::vector<std::int32_t>;

ReadResult readOf(const std::string& bytes) {
    return ReadResult{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
}

std::string errorLineFor(const std::string& rawLine) {
    return "Error: std::stof(line.substr(2)) with line <<" + rawLine + ">>\n";
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    Values values;
    std::string console;  // error lines expected on standard output
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

// Each case starts with nothing held back by the error lines' rate limit.
void startUnlimited() {
    ConsoleCapture earlierCases;
    unreadableLineReports().reportAllHeldBack();
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {
protected:
    void SetUp() override { startUnlimited(); }
};

TEST_P(DecodeTest, GivesTheValuesAndErrorLines) {
    const DecodeCase& c = GetParam();
    ConsoleCapture console;
    EXPECT_EQ(decodeChannelValues(readOf(c.bytes)), c.values);
    EXPECT_EQ(console.text(), c.console);
    EXPECT_TRUE(console.flushed());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeTest,
    testing::Values(
        DecodeCase{"FourLinesCrLf", "A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n", {150, 225, -50, 1000}, ""},
        DecodeCase{"FourLinesLfOnly", "A 1.5\nB 2.25\nC -0.5\nD 10\n", {150, 225, -50, 1000}, ""},
        DecodeCase{"AnyTwoByteTag", "1:1.5\r\n2:2.25\r\n\0\0-0.5\r\n##10\r\n"s, {150, 225, -50, 1000}, ""},
        DecodeCase{"TwoLines", "C1 12.34\r\nC2 5\r\n", {1234, 500}, ""},
        DecodeCase{"UnfinishedLastLineIsLost", "C1 1.0\r\nC2 2.0", {100}, ""},
        DecodeCase{"StartsMidLine", ".34\r\nC2 1.0\r\n", {400, 100}, ""},
        DecodeCase{"OnlyLineEnds", "\r\n\r\n", {}, ""},
        DecodeCase{"NoLineFeed", "C1 1.5\r", {}, ""},
        DecodeCase{"ShortLinesDroppedSilently", "\n\r\nAB\nC1 5\r\n", {500}, ""},
        // Single precision first: some two-decimal inputs lose a hundredth; truncation is toward zero.
        DecodeCase{"SinglePrecisionTruncated", "C1 2.10\nC2 0.53\nC3 0.009\nC4 -2.10\nC5 12.34\n",
                   {209, 52, 0, -209, 1234}, ""},
        DecodeCase{"WhiteSpaceBeforeNumber", "C1    7\r\nC2\t\r+7\r\n", {700, 700}, ""},
        DecodeCase{"ExponentAndHexForms", "C1 1.5e2\r\nC2 0x1p4\r\n", {15000, 1600}, ""},
        DecodeCase{"TextAfterNumberIgnored", "C1 3.5V\r\n", {350}, ""},
        DecodeCase{"NotANumber", "C1 abc\r\n", {}, errorLineFor("C1 abc\r")},
        DecodeCase{"FloatOverflow", "C1 1e40\r\n", {}, errorLineFor("C1 1e40\r")},
        // An underflow is a range error of the conversion too (as std::stof sees it); an exact
        // subnormal is not.
        DecodeCase{"FloatUnderflow", "C1 1e-50\r\nC2 0x1p-149\r\n", {0}, errorLineFor("C1 1e-50\r")},
        DecodeCase{"DecodingGoesOnAfterError", "C1 abc\r\nC2 3\r\nC3 -\r\nC4 4\r\n", {300, 400},
                   errorLineFor("C1 abc\r") + errorLineFor("C3 -\r")},
        // Reading stops at a zero byte; the error line shows the whole line, with the bytes that
        // would act on a terminal escaped.
        DecodeCase{"ZeroByteEndsTheNumber", "C1 1\0" "2\r\n"s, {100}, ""},
        DecodeCase{"ZeroByteBeforeTheNumber", "C1 \0" "5\r\n"s, {}, errorLineFor("C1 \\x005\r")},
        DecodeCase{"TerminalControlsEscaped", "C1 \x1b]0;owned\x07\x1b[2J\x7f\t\r\n", {},
                   errorLineFor("C1 \\x1B]0;owned\\x07\\x1B[2J\\x7F\t\r")},
        // Hundredfolds that std::int32_t cannot hold, infinities and NaN are unreadable numbers.
        DecodeCase{"HundredfoldTooLarge", "C1 1e9\r\n", {}, errorLineFor("C1 1e9\r")},
        DecodeCase{"Infinity", "C1 inf\nC2 -INFINITY\n", {}, errorLineFor("C1 inf") + errorLineFor("C2 -INFINITY")},
        DecodeCase{"NotANumberForm", "C1 nan\nC2 NAN(1)\n", {}, errorLineFor("C1 nan") + errorLineFor("C2 NAN(1)")},
        // As floats, 21474834 * 100 is 2147483392; 21474835 reads as 21474836, whose
        // hundredfold rounds to 2^31.
        DecodeCase{"LargestHundredfold", "C1 21474834\nC2 21474835\n", {2147483392},
                   errorLineFor("C2 21474835")},
        DecodeCase{"SmallestHundredfold", "C1 -21474836\nC2 -21474839\n", {INT32_MIN},
                   errorLineFor("C2 -21474839")}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(DecodeChannelValues, ReadWithoutBytesGivesTheNoDataList) {
    const Values noData{-1, -1, -1, -1};
    EXPECT_EQ(decodeChannelValues(ReadResult{}), noData);
    EXPECT_EQ(decodeChannelValues(ReadResult{{'C', '1', ' ', '5', '\n'}, 0}), noData);
    EXPECT_EQ(decodeChannelValues(ReadResult{{'C', '1', ' ', '5', '\n'}, -3}), noData);
}

TEST(DecodeChannelValues, LooksOnlyAtTheCountedBytes) {
    ReadResult read = readOf("C1 1\nC2 2\n");
    read.count = 5;
    EXPECT_EQ(decodeChannelValues(read), Values{100});
    read.count = 1000;  // more than there are: only the bytes present are read
    EXPECT_EQ(decodeChannelValues(read), (Values{100, 200}));
}

TEST(DecodeChannelValues, AFloodOfUnreadableLinesIsHeldBackAfterTen) {
    startUnlimited();
    ConsoleCapture console;
    std::string bytes;
    std::string shown;
    for (int i = 0; i < 25; ++i) bytes += "C1 x" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 10; ++i) shown += errorLineFor("C1 x" + std::to_string(i) + "\r");

    EXPECT_EQ(decodeChannelValues(readOf(bytes)), Values{});
    EXPECT_EQ(console.text(), shown);
    unreadableLineReports().reportAllHeldBack();  // as when the port closes
    EXPECT_EQ(console.text(), shown + "Error: 15 more unreadable lines were held back\n");
    EXPECT_TRUE(console.flushed());
}

TEST(DecodeChannelValues, FullReadOfManyLines) {
    std::string bytes;
    for (int i = 0; i < 102; ++i) bytes += "C" + std::to_string(i % 4 + 1) + " 12.34\r\n";  // 10 bytes each
    bytes += "C3 ";
    ASSERT_EQ(bytes.size(), 1023u);
    EXPECT_EQ(decodeChannelValues(readOf(bytes)), Values(102, 1234));
}

}  // namespace
