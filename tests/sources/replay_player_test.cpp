/*
 * Plays short recordings through ReplayPlayer on a clock the tests make up, so that pacing is
 * checked to the microsecond without sleeping. A test opens a file, starts the player at a chosen
 * time, and asks takeDue() for the rows due at later times; untilNextDue(), state() and the
 * console text show what the player makes of them. Pausing, stopping, clock jumps, floods of
 * malformed rows and a growing file are all driven the same way.
 */
#include "sources/replay_player.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recording_file.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = ReplayPlayer::Clock;

// Must stay above recording, which is built from it: strings at namespace scope in one file are
// initialized in the order they are defined.
const std::string header = "time,C1,C2,C3,C4\n";

// Rows 0.53 s and then 2.10 s apart, a malformed row between them.
const std::string recording = header +
                              "2026-12-15T10:04:05.000+01:00,0.53,2.10,1.15,-1.15\n"
                              "2026-12-15T10:04:05.530+01:00,1.00,2.00,3.00,4.00\n"
                              "2026-12-15T10:04:05.600+01:00,1.00\n"
                              "2026-12-15T10:04:07.630+01:00,-0.53,-2.10,-1.15,1.15\n";

// Opens the three-reading recording before each test and leaves the player stopped. A test that
// needs other rows opens another file on the same player, which replaces this one.
class Player : public testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(player.open(folder.write("run 1.csv", recording), problem)) << problem;
    }

    // Takes the rows due at the given time and names each by its C1 in hundredths, which differs
    // from row to row. Taking moves the player on, so a row is returned once per pass.
    std::vector<std::int32_t> firstChannelsDue(Clock::time_point now) {
        std::vector<std::int32_t> values;
        for (const CompleteReading& reading : player.takeDue(now)) values.push_back(reading.hundredths[0]);
        return values;
    }

    RecordingFolder folder{"player"};
    std::ostringstream console;
    // Speed 100: a gap in the recording is waited for a hundredth of its length. The console is
    // declared first because the player is constructed with it.
    ReplayPlayer player{100, console};
    // An arbitrary point on the clock; only the distances from it count.
    const Clock::time_point start = Clock::time_point() + 1h;
};

TEST_F(Player, PacesTheRowsByTheirGapsAtTheSpeed) {
    EXPECT_TRUE(firstChannelsDue(start).empty());  // stopped: nothing is due
    player.start(start);
    // The first row has no gap before it, so it is due at the very moment of the start.
    EXPECT_EQ(firstChannelsDue(start), std::vector<std::int32_t>{53});
    // 0.53 s at x100: 5.3 ms.
    EXPECT_EQ(player.untilNextDue(start), Clock::duration(5300us));
    // One microsecond early must give nothing, which pins the due time exactly.
    EXPECT_TRUE(firstChannelsDue(start + 5299us).empty());
    EXPECT_EQ(firstChannelsDue(start + 5300us), std::vector<std::int32_t>{100});
    // Then 2.10 s: 21 ms later, the malformed row between them is no gap.
    EXPECT_TRUE(firstChannelsDue(start + 26299us).empty());
    // 5300 us + 21000 us = 26300 us. The gap runs from the row at 05.530 to the one at 07.630; the
    // malformed row's 05.600 plays no part.
    EXPECT_EQ(firstChannelsDue(start + 26300us), std::vector<std::int32_t>{-53});
    // Taking the last row ends the replay at once, without a further take.
    EXPECT_EQ(player.state(), ReplayPlayer::State::ended);
    EXPECT_EQ(player.lastPlayed()->hundredths[1], -210);  // the last reading stays
    EXPECT_FALSE(player.untilNextDue(start + 1s));
    EXPECT_NE(console.str().find("Error: Replay of run 1.csv, line 4: 2 fields, a row has 5"), std::string::npos)
        << console.str();
    EXPECT_NE(console.str().find("Replay of run 1.csv ended: 3 readings, 1 row skipped\n"), std::string::npos)
        << console.str();
    EXPECT_EQ(player.percentDone(), 100u);
}

// After 1 s the last row's time, 26.3 ms, is long past. Rows that were missed are neither dropped
// nor spread out again.
TEST_F(Player, RowsLateForTheirTimeComeAllAtOnceInOrder) {
    player.start(start);
    EXPECT_EQ(firstChannelsDue(start + 1s), (std::vector<std::int32_t>{53, 100, -53}));
}

TEST_F(Player, APauseKeepsTheWaitThatWasLeft) {
    player.start(start);
    // Takes the first row, so that the wait under way is the 5.3 ms to the second.
    firstChannelsDue(start);
    // 5.3 ms - 2 ms = 3.3 ms, the wait that must survive the pause.
    player.togglePause(start + 2ms);  // 3.3 ms were left
    EXPECT_EQ(player.state(), ReplayPlayer::State::paused);
    EXPECT_FALSE(player.untilNextDue(start + 1h));
    EXPECT_TRUE(firstChannelsDue(start + 1h).empty());
    EXPECT_NE(player.playingLine().find("paused"), std::string::npos) << player.playingLine();
    // From a pause, start() goes on where the replay was: the next row is 100, not 53 again. The
    // hour spent paused counts for nothing.
    player.start(start + 1h);  // LINK resumes a pause
    EXPECT_EQ(player.untilNextDue(start + 1h), Clock::duration(3300us));
    EXPECT_EQ(firstChannelsDue(start + 1h + 3300us), std::vector<std::int32_t>{100});
}

TEST_F(Player, StopGoesBackToTheStartAndRowsAreReportedOnce) {
    player.start(start);
    // 1 s is enough to play to the end, so stop() is called here on an ended replay and must still
    // clear the last reading and the progress.
    firstChannelsDue(start + 1s);
    player.stop();
    EXPECT_EQ(player.state(), ReplayPlayer::State::stopped);
    EXPECT_FALSE(player.lastPlayed());
    EXPECT_EQ(player.percentDone(), 0u);
    player.start(start + 2s);
    EXPECT_EQ(firstChannelsDue(start + 3s), (std::vector<std::int32_t>{53, 100, -53}));
    const std::string text = console.str();
    const std::string report = "line 4: 2 fields";
    EXPECT_EQ(text.find(report), text.rfind(report)) << text;
}

// The rows jump more than 230 years forward, back, and forward again. A forward gap is cut to a
// day before the speed is applied, and a backward one becomes zero.
TEST_F(Player, AClockSetForwardOrBackBetweenRowsIsADayAtMostAndNoWait) {
    std::string problem;
    ASSERT_TRUE(player.open(folder.write("jumps.csv", header +
                                                          "1970-01-01T00:00:00.000+00:00,0.53,2.10,1.15,-1.15\n"
                                                          "2200-12-31T23:59:59.999+00:00,1.00,2.00,3.00,4.00\n"
                                                          "1970-01-01T00:00:00.000+00:00,2.00,2.00,3.00,4.00\n"
                                                          "2200-12-31T23:59:59.999+00:00,3.00,2.00,3.00,4.00\n"),
                            problem))
        << problem;
    player.start(start);
    EXPECT_EQ(firstChannelsDue(start), std::vector<std::int32_t>{53});
    // 24 h / 100 = 864 s on the player's clock.
    const Clock::duration day = Clock::duration(std::chrono::hours(24)) / 100;
    EXPECT_EQ(player.untilNextDue(start), day);
    // The third row is earlier than the second, so it is due together with it and both come in one
    // take.
    EXPECT_EQ(firstChannelsDue(start + day), (std::vector<std::int32_t>{100, 200}));  // back: no wait
    // The next gap is measured from the third row's time, not from the latest time seen, so it is
    // cut to a day again.
    EXPECT_EQ(player.untilNextDue(start + day), day);
    EXPECT_EQ(firstChannelsDue(start + 2 * day), std::vector<std::int32_t>{300});
}

TEST_F(Player, ManyMalformedRowsAreFloodLimited) {
    std::string rows = header;
    for (int i = 0; i < 50; ++i) rows += "garbage\n";
    rows += "2026-12-15T10:04:05.000+01:00,0.53,2.10,1.15,-1.15\n";
    std::string problem;
    ASSERT_TRUE(player.open(folder.write("flood.csv", rows), problem)) << problem;
    player.start(start);
    // Malformed rows take up no time: the good row behind fifty of them is still due at the start.
    EXPECT_EQ(firstChannelsDue(start), std::vector<std::int32_t>{53});
    const std::string text = console.str();
    EXPECT_NE(text.find("line 11: 1 field"), std::string::npos) << text;
    EXPECT_EQ(text.find("line 12:"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: 40 more malformed rows were held back"), std::string::npos) << text;
    // The closing count includes the rows whose reports were held back: 10 + 40 = 50.
    EXPECT_NE(text.find("ended: 1 reading, 50 rows skipped"), std::string::npos) << text;
}

}  // namespace

namespace {

// Rows written to the file after its end was read are not played, and the end says so.
TEST_F(Player, AFileThatGrewWhileItPlayedIsToldAtTheEnd) {
    const std::string path = folder.write("growing.csv", header + "2026-12-15T10:04:05.000+01:00,0.53,2.10,1.15,-1.15\n" +
                                                             "2026-12-15T10:04:05.010+01:00,0.54,2.10,1.15,-1.15\n");
    std::string problem;
    ASSERT_TRUE(player.open(path, problem)) << problem;
    player.start(start);
    EXPECT_EQ(firstChannelsDue(start), std::vector<std::int32_t>{53});
    // Appended between two takes, while the replay is still playing.
    std::ofstream(path, std::ios::binary | std::ios::app) << "2026-12-15T10:04:05.020+01:00,0.55,2.10,1.15,-1.15\n";
    // An hour is far more than the 0.1 ms gaps need, so 55 is absent because it was not in the
    // file at the open, not because it was not yet due.
    EXPECT_EQ(firstChannelsDue(start + 1h), std::vector<std::int32_t>{54});
    EXPECT_EQ(player.state(), ReplayPlayer::State::ended);
    // 17 bytes of header and two rows of 51 make 119, the size before the append.
    EXPECT_NE(console.str().find("Replay of growing.csv: the file grew while it played; the rows after its first " +
                                 std::to_string(header.size() + 2 * 51) + " bytes were not played"),
              std::string::npos)
        << console.str();
}

// Unpaced (a backfill): every row is due at once, and a take gives no more than asked for.
TEST(UnpacedPlayer, EveryRowIsDueAtOnceInTakesOfTheRoomGiven) {
    // Sets up its own player, because the fixture's runs at a speed of 100.
    RecordingFolder folder{"unpaced"};
    std::ostringstream console;
    ReplayPlayer player{ReplayPlayer::unpaced, console};
    std::string problem;
    ASSERT_TRUE(player.open(folder.write("run.csv", recording), problem)) << problem;
    const Clock::time_point now = Clock::time_point() + 1h;
    player.start(now);
    // All the rows are due now, so only the limit of 1 holds the others back; they must stay for
    // the next take.
    EXPECT_EQ(player.takeDue(now, 1).size(), 1u);
    // The two remaining rows come at the same time value, with no gap waited for, and the replay
    // ends with them.
    EXPECT_GT(player.takeDue(now).size(), 1u);
    EXPECT_EQ(player.state(), ReplayPlayer::State::ended);
    EXPECT_NE(console.str().find("playing at full speed"), std::string::npos) << console.str();
}

}  // namespace
