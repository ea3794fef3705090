#include "readings/line_joiner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Taken {
    std::vector<std::string> lines;
    std::vector<bool> tooLong;
};

// Hands each read to the joiner and collects the lines; checks the kept bytes after each read.
Taken joinReads(LineJoiner& joiner, const std::vector<std::string>& reads) {
    Taken taken;
    for (const std::string& read : reads) {
        joiner.take(read);
        while (const auto line = joiner.nextLine()) {
            taken.lines.emplace_back(line->text);
            taken.tooLong.push_back(line->tooLong);
        }
        EXPECT_LE(joiner.heldBytes(), LineJoiner::longestLine);
    }
    return taken;
}

// However three reads cut the bytes, the lines are the same.
TEST(LineJoiner, EveryCutGivesTheSameLines) {
    const std::string bytes = "A 0.53\r\nB 1.05\r\nC 2.10\r\nD -0.59\r\n\nxy\nC1 1.15\r\n";
    const std::vector<std::string> whole{"A 0.53\r", "B 1.05\r", "C 2.10\r", "D -0.59\r", "", "xy", "C1 1.15\r"};
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
        for (std::size_t second = first; second <= bytes.size(); ++second) {
            LineJoiner joiner;
            const Taken taken = joinReads(joiner, {bytes.substr(0, first), bytes.substr(first, second - first),
                                                   bytes.substr(second) + "C2 5"});
            ASSERT_EQ(taken.lines, whole) << "cut at " << first << " and " << second;
            EXPECT_EQ(joiner.heldBytes(), 4u);  // "C2 5" waits for its line feed
        }
    }
}

TEST(LineJoiner, ALineTooLongIsHandedOnOnceCutShortAndTheRestDropped) {
    LineJoiner joiner;
    std::vector<std::string> reads{"B 1\r\nC1 "};
    for (int i = 0; i < 1025; ++i) reads.push_back(std::string(1023, '7'));  // a MiB without a line end
    reads.push_back("7\r\nD 2\r\n" + std::string(LineJoiner::longestLine, 'x') + "\n" +
                    std::string(LineJoiner::longestLine + 1, 'y') + "\nE 3\r\n");
    const Taken taken = joinReads(joiner, reads);

    const std::string longStart = "C1 " + std::string(LineJoiner::longestLine - 3, '7');
    const std::vector<std::string> lines{"B 1\r", longStart, "D 2\r", std::string(LineJoiner::longestLine, 'x'),
                                         std::string(LineJoiner::longestLine, 'y'), "E 3\r"};
    EXPECT_EQ(taken.lines, lines);
    EXPECT_EQ(taken.tooLong, (std::vector<bool>{false, true, false, false, true, false}));
    EXPECT_EQ(joiner.heldBytes(), 0u);
}

TEST(LineJoiner, ARestartForgetsTheUnfinishedLineAndMayBeginInsideOne) {
    LineJoiner joiner;
    joinReads(joiner, {"C1 9"});
    joiner.restart(false);
    EXPECT_EQ(joinReads(joiner, {"C2 5\r\n"}).lines, std::vector<std::string>{"C2 5\r"});

    // The first bytes may be the rest of a line begun before them: their first line says so,
    // whole (joined across reads), and the lines after it do not.
    joinReads(joiner, {"C1 9"});
    joiner.restart(true);
    joiner.take(".3");
    EXPECT_FALSE(joiner.nextLine());
    joiner.take("4\r\nC2 5\r\n");
    std::vector<std::pair<std::string, bool>> lines;
    while (const auto line = joiner.nextLine()) lines.emplace_back(line->text, line->mayBeRest);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{".34\r", true}, {"C2 5\r", false}}));
}

}  // namespace
