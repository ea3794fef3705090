// The lines view's memory: lines joined across reads, the last ones kept, made safe, and the
// unreadable ones marked.
#include "readings/recent_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

ReadResult readOf(const std::string& bytes, bool first = false) {
    ReadResult read{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
    read.firstSinceConnect = first;
    return read;
}

TEST(RecentLines, JoinsReadsKeepsTheLastAndMarksUnreadableLines) {
    RecentLines lines(3);
    lines.take(readOf("A 0.53\r\nB 2.", true));
    lines.take(readOf("10\r\nC ERR\r\nD \x1b[2J1.15\r\n"));
    const auto& kept = lines.lines();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].text, "B 2.10");
    EXPECT_FALSE(kept[0].unreadable);
    EXPECT_EQ(kept[1].text, "C ERR");
    EXPECT_TRUE(kept[1].unreadable);
    EXPECT_EQ(kept[2].text, "D \\x1B[2J1.15");  // the escape cannot act on anything
    EXPECT_TRUE(kept[2].unreadable);
    EXPECT_EQ(kept[2].time.size(), std::string("12:04:05.123").size());
}

// After a connect that may have cut a line, the lines shown are those the readings take.
TEST(RecentLines, AfterAConnectOnlyTheRestOfACutLineIsLeftOut) {
    for (const auto& [bytes, shown] : std::vector<std::pair<std::string, std::string>>{
             {".53\r\nB 2.10\r\n", "B 2.10"}, {"A 0.53\r\nB 2.10\r\n", "A 0.53"}}) {
        RecentLines lines(5);
        ReadResult read = readOf(bytes, true);
        read.beginsInsideLine = true;
        lines.take(read);
        ASSERT_FALSE(lines.lines().empty()) << bytes;
        EXPECT_EQ(lines.lines().front().text, shown);
    }
}

TEST(RecentLines, SilenceAddsNothingAndAClearForgetsAll) {
    RecentLines lines(5);
    lines.take(readOf("A 1\r\n", true));
    const auto version = lines.version();
    lines.take(ReadResult{});
    EXPECT_EQ(lines.version(), version);
    lines.clear();
    EXPECT_TRUE(lines.lines().empty());
    EXPECT_NE(lines.version(), version);
}

}  // namespace
