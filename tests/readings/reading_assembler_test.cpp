#include "readings/reading_assembler.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/channel_decoder.hpp"
#include "console_capture.hpp"

namespace {

using namespace std::string_literals;
using Values = std::array<std::int32_t, 4>;
using Clock = std::chrono::system_clock;

const ChannelReadout silent{};

struct Start {
    bool firstSinceConnect = false;
    bool beginsInsideLine = false;
};

ReadResult readOf(const std::string& bytes, Start start = {}) {
    ReadResult read{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
    read.firstSinceConnect = start.firstSinceConnect;
    read.beginsInsideLine = start.beginsInsideLine;
    return read;
}

ChannelReadout shows(std::optional<std::int32_t> c1, std::optional<std::int32_t> c2, std::optional<std::int32_t> c3,
                     std::optional<std::int32_t> c4) {
    return {c1, c2, c3, c4};
}

std::string burst(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    return "A " + a + "\r\nB " + b + "\r\nC " + c + "\r\nD " + d + "\r\n";
}

class Assembler : public testing::Test {
protected:
    void SetUp() override {
        ConsoleCapture earlierTests;
        reportAllHeldBackReadingErrors();
    }

    // Feeds the reads in order and gives the values of every complete reading.
    std::vector<Values> feed(const std::vector<std::string>& reads) {
        std::vector<Values> values;
        for (const std::string& read : reads) {
            last = assembler.feed(readOf(read));
            for (const CompleteReading& reading : last.readings) values.push_back(reading.hundredths);
        }
        return values;
    }

    ReadingAssembler assembler;
    ReadingsOfRead last;
    ConsoleCapture console;
};

TEST_F(Assembler, ABurstInOneReadIsOneExactReading) {
    const auto now = Clock::now();
    const ReadingsOfRead taken = assembler.feed(readOf(burst("0.53", "1.05", "2.10", "-0.59")), now);
    ASSERT_EQ(taken.readings.size(), 1u);
    EXPECT_EQ(taken.readings[0].hundredths, (Values{53, 105, 210, -59}));
    EXPECT_EQ(taken.readings[0].completedAt, now);
    EXPECT_EQ(taken.readout, shows(53, 105, 210, -59));
    EXPECT_EQ(console.output(), "");
}

// Lines joined across reads: however three reads cut two bursts, the readings are the same.
TEST_F(Assembler, ReadsCutAnywhereGiveTheSameReadings) {
    const std::string bytes = burst("0.53", "1.05", "2.10", "-0.59") + "C1 1.15\r\nC2 -2.10\r\nC3 12.345\r\nC4 0\r\n";
    const std::vector<Values> expected{{53, 105, 210, -59}, {115, -210, 1234, 0}};
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
        for (std::size_t second = first; second <= bytes.size(); ++second) {
            ReadingAssembler fresh;
            std::vector<Values> values;
            for (const std::string& read : {bytes.substr(0, first), bytes.substr(first, second - first), bytes.substr(second)}) {
                if (read.empty()) continue;  // an empty read is silence
                for (const CompleteReading& reading : fresh.feed(readOf(read)).readings) values.push_back(reading.hundredths);
            }
            ASSERT_EQ(values, expected) << "cut at " << first << " and " << second;
        }
    }
    EXPECT_EQ(console.output(), "");
}

TEST_F(Assembler, SeveralBurstsInOneReadAreEachAReadingInOrder) {
    EXPECT_EQ(feed({burst("1", "2", "3", "4") + burst("5", "6", "7", "8") + burst("9", "10", "11", "12")}),
              (std::vector<Values>{{100, 200, 300, 400}, {500, 600, 700, 800}, {900, 1000, 1100, 1200}}));
    EXPECT_EQ(last.readout, shows(900, 1000, 1100, 1200));
}

// An instrument that pauses after its B line: every read holds C, D of one burst and A, B of
// the next. Each value stays on its own channel, with its own burst.
TEST_F(Assembler, ReadsThatBeginAtCKeepEachValueOnItsChannel) {
    EXPECT_EQ(feed({"A 1\r\nB 2\r\n", "C 3\r\nD 4\r\nA 5\r\nB 6\r\n", "C 7\r\nD 8\r\nA 9\r\nB 10\r\n"}),
              (std::vector<Values>{{100, 200, 300, 400}, {500, 600, 700, 800}}));
    EXPECT_EQ(last.readout, shows(500, 600, 700, 800));
}

// After a connect the first reading may have begun before it: its rest is dropped without a
// word, and the readings that follow are whole bursts.
TEST_F(Assembler, AConnectInsideAReadingDropsItsRestQuietly) {
    const ReadingsOfRead first =
        assembler.feed(readOf(".234\r\nB 3.3\r\nC -0.5\r\nD 12\r\nA 1\r\nB 2\r\n", {true, true}));
    EXPECT_TRUE(first.readings.empty());
    EXPECT_EQ(feed({"C 3\r\nD 4\r\n"}), (std::vector<Values>{{100, 200, 300, 400}}));
    EXPECT_EQ(console.output(), "");
}

// The first read of a connect that may have cut a line: only a first line that may be the
// rest of one is dropped, quietly. A line that begins with a channel's tag is whole, and so is
// its reading, however the reads cut it and whatever silence came before it.
TEST_F(Assembler, AfterAConnectOnlyTheRestOfACutLineIsDropped) {
    const Values exact{53, 210, 115, -59};
    const std::string tagged = burst("0.53", "2.10", "1.15", "-0.59");
    const std::string numbered = "C1 0.53\r\nC2 2.10\r\nC3 1.15\r\nC4 -0.59\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // the first since the connect first; "": a silent read
        std::vector<Values> readings;
    };
    const Case cases[] = {
        {"begins at the A line", {tagged}, {exact}},
        {"begins at the C1 line", {numbered}, {exact}},
        {"a silent read before the burst", {"", tagged}, {exact}},
        {"the A line cut by the reads", {"A 0.", "53\r\nB 2.10\r\nC 1.15\r\nD -0.59\r\n"}, {exact}},
        {"begins at the line feed of a line", {"\n" + tagged}, {exact}},
        {"begins inside the A line", {".53\r\nB 2.10\r\nC 1.15\r\nD -0.59\r\n" + tagged}, {exact}},
        {"begins inside the D line: the next line is kept", {"0.59\r\n" + tagged}, {exact}},
        {"begins after the C of C1", {"1 9.99\r\n" + numbered}, {exact}},
        {"begins inside a numbered line", {"2.5\r\n1:0.53\r\n2:2.10\r\n3:1.15\r\n4:-0.59\r\n"}, {exact}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingAssembler fresh;
        std::vector<Values> values;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            for (const CompleteReading& reading : fresh.feed(readOf(c.reads[i], {i == 0, i == 0})).readings)
                values.push_back(reading.hundredths);
        EXPECT_EQ(values, c.readings);
    }
    EXPECT_EQ(console.output(), "");
}

TEST_F(Assembler, ANewConnectionForgetsTheUnfinishedLineAndReadout) {
    feed({burst("1", "2", "3", "4") + "C1 9"});
    // Joined with "C1 9", the first line would make a reading of C1 90.000 with the next three.
    EXPECT_TRUE(assembler.feed(readOf("0\r\nC2 5\r\nC3 6\r\nC4 7\r\n", {true, false})).readings.empty());
    EXPECT_EQ(feed({"B ERR\r\n"}), std::vector<Values>{});
    EXPECT_EQ(last.readout, silent);  // nothing of the earlier connection's readout is left
    EXPECT_EQ(feed({"C 3\r\nD 4\r\n" + burst("1", "2", "3", "4")}), (std::vector<Values>{{100, 200, 300, 400}}));
}

// Lines 20 ms apart come one a read: the reading is complete with its D line.
TEST_F(Assembler, OneLineAReadMakesAReadingAtItsLastLine) {
    for (const char* line : {"A 1.15\r\n", "B 2.10\r\n", "C 0.53\r\n"}) {
        EXPECT_EQ(feed({line}), std::vector<Values>{});
        EXPECT_EQ(last.readout, std::nullopt);
    }
    EXPECT_EQ(feed({"D 1.05\r\n"}), (std::vector<Values>{{115, 210, 53, 105}}));
}

// A channel that could not be read shows "--.---" at once, and until its next good value;
// its reading is shown but is no complete reading.
TEST_F(Assembler, AnUnreadableChannelIsShownAsSuchUntilItsNextValue) {
    feed({burst("1", "2", "3", "4")});
    EXPECT_EQ(feed({"A ERR\r\n"}), std::vector<Values>{});
    EXPECT_EQ(last.readout, shows(std::nullopt, 200, 300, 400));
    EXPECT_EQ(feed({"B 5\r\nC 6\r\nD 7\r\n"}), std::vector<Values>{});
    EXPECT_EQ(last.readout, shows(std::nullopt, 500, 600, 700));
    EXPECT_EQ(feed({burst("ERR", "1", "1", "1") + burst("8", "9", "10", "11")}), (std::vector<Values>{{800, 900, 1000, 1100}}));
    EXPECT_EQ(last.readout, shows(800, 900, 1000, 1100));
    EXPECT_EQ(console.output(), "Error: std::stof(line.substr(2)) with line <<A ERR\r>>\n"
                              "Error: std::stof(line.substr(2)) with line <<A ERR\r>>\n");
}

// Every reading whose four channels came is handed on whole, for what is measured channel by
// channel; a dropped one is not.
TEST_F(Assembler, EveryFinishedReadingKeepsItsGoodChannels) {
    feed({"D 9\r\n" + burst("0.53", "ERR", "1.15", "-0.59") + "A 1\r\nB 2\r\n" + burst("2.10", "x", "y", "1") +
          "1:1\r\n"});
    EXPECT_EQ(last.finished, (std::vector<ChannelReadout>{shows(53, std::nullopt, 115, -59),
                                                          shows(210, std::nullopt, std::nullopt, 100)}));
    feed({"1:1\r\n2:2\r\n3:3\r\n4:-4\r\n"});
    EXPECT_EQ(last.finished, (std::vector<ChannelReadout>{shows(100, 200, 300, -400)}));
}

TEST_F(Assembler, AChannelAgainOrOutOfOrderDropsTheUnfinishedReading) {
    feed({burst("1", "2", "3", "4")});
    EXPECT_EQ(feed({"A 1\nB 2\nA 3\nB 4\nC 5\nD 6\n"}), (std::vector<Values>{{300, 400, 500, 600}}));
    EXPECT_EQ(feed({"A 1\nB 2\nD 4\n" + burst("5", "6", "7", "8")}), (std::vector<Values>{{500, 600, 700, 800}}));
    EXPECT_EQ(console.output(),
              "Error: Incomplete reading dropped (C1, C2 came without C3, C4)\n"
              "Error: Incomplete reading dropped (C1, C2, C4 came without C3)\n");
}

// Lines of other tags keep the old rule: four values that one read finishes, by position.
TEST_F(Assembler, UntaggedLinesCountByPositionWithinOneRead) {
    EXPECT_EQ(feed({"1:1.5\r\n2:2.25\r\n##-0.5\r\n~~10 V\r\n"}), (std::vector<Values>{{150, 225, -50, 1000}}));
    EXPECT_EQ(last.readout, shows(150, 225, -50, 1000));
    EXPECT_EQ(feed({"1:1\r\n2:2\r\n3:3\r\n"}), std::vector<Values>{});
    EXPECT_EQ(feed({"1:1\n2:2\n3:3\n4:4\n1:1\n2:2\n3:3\n4:4\n"}), std::vector<Values>{});
    EXPECT_EQ(feed({"1:1\r\n2:2\r\n", "3:3\r\n4:4\r\n"}), std::vector<Values>{});
    // A fifth line of another tag after a tagged burst changes nothing.
    EXPECT_EQ(feed({burst("1", "2", "3", "4") + "E 1\r\n"}), (std::vector<Values>{{100, 200, 300, 400}}));
}

// Random bytes once made the reading 3.00,9.00,8.00,4.00 of lines like these: a digit behind a
// tag of noise, and more noise after it. They are unreadable lines now, and a read needs four
// good lines of other tags for a reading.
TEST_F(Assembler, NoiseLinesOfOtherTagsMakeNoReading) {
    const std::string noise = "\xf3\x01" "3\x9c\xff\r\n" "k\x1b" "9\r\n" "\xc3\xa9" "8\x07\n" "Qw4,2\r\n";
    EXPECT_EQ(feed({noise}), std::vector<Values>{});
    EXPECT_EQ(last.readout, std::nullopt);
    EXPECT_EQ(feed({noise + "1:1\r\n2:2\r\n3:3\r\n"}), std::vector<Values>{});
    EXPECT_EQ(feed({noise + "1:1\r\n2:2\r\n3:3\r\n4:4\r\n"}), (std::vector<Values>{{100, 200, 300, 400}}));
}

TEST_F(Assembler, SilenceShowsNoValueButKeepsTheUnfinishedLine) {
    feed({burst("1", "2", "3", "4") + "A 1."});
    EXPECT_EQ(feed({""}), std::vector<Values>{});
    EXPECT_EQ(last.readout, silent);
    EXPECT_EQ(feed({"5\r\nB 2\r\nC 3\r\nD 4\r\n"}), (std::vector<Values>{{150, 200, 300, 400}}));
}

// A MiB without a line end: reported once, never kept beyond a line's limit, and its channel
// has no value; the readings go on after its end.
TEST_F(Assembler, ALineWithoutEndIsReportedOnceAndNotKept) {
    feed({burst("1", "2", "3", "4") + "A 5\r\nB 7"});
    for (int i = 0; i < 1025; ++i) {
        feed({std::string(1023, '7')});
        ASSERT_LE(assembler.heldLineBytes(), LineJoiner::longestLine);
    }
    EXPECT_EQ(last.readout, std::nullopt);
    EXPECT_EQ(feed({"\r\nC 3\r\nD 4\r\n"}), std::vector<Values>{});
    EXPECT_EQ(last.readout, shows(500, std::nullopt, 300, 400));
    EXPECT_EQ(feed({burst("1", "2", "3", "4")}), (std::vector<Values>{{100, 200, 300, 400}}));
    EXPECT_EQ(console.output(), "Error: Line longer than 256 bytes dropped: <<B " + std::string(30, '7') + ">>\n");
}

TEST_F(Assembler, LooksOnlyAtTheCountedBytes) {
    ReadResult read = readOf(burst("1", "2", "3", "4") + burst("5", "6", "7", "8"));
    read.count = 1000;  // more than there are: only the bytes present are read
    EXPECT_EQ(assembler.feed(read).readings.size(), 2u);
    read.count = 20;  // "A 1\r\nB 2\r\nC 3\r\nD 4\r\n" is 20 bytes
    EXPECT_EQ(assembler.feed(read).readings.size(), 1u);
}

TEST_F(Assembler, AFloodOfDroppedReadingsIsHeldBackAfterTen) {
    feed({burst("1", "2", "3", "4")});
    std::string bytes;
    for (int i = 0; i < 25; ++i) bytes += "A 1\r\n";
    feed({bytes});
    reportAllHeldBackReadingErrors();  // as when the port closes
    std::string shown;
    for (int i = 0; i < 10; ++i) shown += "Error: Incomplete reading dropped (C1 came without C2, C3, C4)\n";
    EXPECT_EQ(console.output(), shown + "Error: 14 more dropped readings were held back\n");
}

}  // namespace
