/*
 * Feeds made-up reads to ReadingMeasures and checks its statistics, console lines and alarms. Each
 * read carries its outcome, whether it is the first since a connect, and the readings finished by
 * it, with an empty value where a channel brought none. Two sets of statistics run side by side:
 * those of the connection, summarised when it ends, and the kept ones, which can outlast a lost
 * port. The tests depend on the order of reads, losses and closes, as each step builds on the
 * state left by the one before.
 */
#include "measure/reading_measures.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

ReadResult readOf(bool first, serial_io::ReadOutcome outcome = serial_io::ReadOutcome::read) {
    ReadResult read;
    read.firstSinceConnect = first;
    read.outcome = outcome;
    return read;
}

ReadingsOfRead finishedOf(std::vector<ChannelReadout> readings) {
    ReadingsOfRead taken;
    taken.finished = std::move(readings);
    return taken;
}

// The console is declared before the measures because members are built in that order and the
// measures write to it. C2 alone has a band, open below, with the default dead band of 0.01 V.
class ReadingMeasuresTest : public ::testing::Test {
protected:
    std::ostringstream console;
    ReadingMeasures measures{parseLimits({"C2=:2"}).limits, console};
};

TEST_F(ReadingMeasuresTest, EachChannelCountsItsOwnAndTheCloseGivesTheSummary) {
    // One read can finish several readings. An empty value is not counted, so C1 ends with three
    // values and C2 with two, and C4, which never has one, gets no summary line.
    measures.takeRead(readOf(true), finishedOf({{53, 210, 115, std::nullopt}, {-102, std::nullopt, 53, std::nullopt}}),
                      "ttyUSB0");
    measures.takeRead(readOf(false), finishedOf({{210, 213, -59, std::nullopt}}), "ttyUSB0");
    EXPECT_EQ(measures.kept()[0].count(), 3u);
    EXPECT_EQ(measures.kept()[1].count(), 2u);
    // Both 210 and 213 count as outside, but the console shows one limit line, because the channel
    // was already above at the second.
    EXPECT_EQ(measures.kept()[1].outsideBandCount(), 2u);
    EXPECT_EQ(measures.kept()[3].count(), 0u);
    measures.portClosed("ttyUSB0");
    measures.portClosed("ttyUSB0");  // closed already: nothing more
    EXPECT_EQ(console.str(),
              "C2 above 2.00 V: 2.10 V\n"
              "Statistics ttyUSB0 C1: n 3, min -1.02, max 2.10, avg 0.537, sd 1.560, pp 3.12 V\n"
              "Statistics ttyUSB0 C2: n 2, min 2.10, max 2.13, avg 2.115, sd 0.021, pp 0.03 V\n"
              "Statistics ttyUSB0 C3: n 3, min -0.59, max 1.15, avg 0.363, sd 0.882, pp 1.74 V\n");
}

TEST_F(ReadingMeasuresTest, ALostPortThatComesBackKeepsTheKeptStatisticsButSummarisesEachConnection) {
    measures.takeRead(readOf(true), finishedOf({{53, 53, 53, 53}}), "ttyUSB0");
    // The loss comes with its read, after the readings before it.
    measures.takeRead(readOf(false, serial_io::ReadOutcome::portLost), finishedOf({}), "ttyUSB0");
    // The loss alone brings the summary, without a call of portClosed.
    EXPECT_NE(console.str().find("Statistics ttyUSB0 C4: n 1, min 0.53"), std::string::npos);
    measures.takeRead(readOf(true), finishedOf({{115, 115, 115, 115}}), "ttyUSB0");
    // The same port came back after a loss, so the kept count goes on to 2, while the summary
    // below has n 1 for the new connection.
    EXPECT_EQ(measures.kept()[0].count(), 2u);
    // Emptied so that the search below can't match the first connection's summary.
    console.str("");
    measures.portClosed("ttyUSB0");
    EXPECT_NE(console.str().find("Statistics ttyUSB0 C1: n 1, min 1.15, max 1.15"), std::string::npos);

    // A connect after a close the user asked for starts afresh, and so does another port after a loss.
    measures.takeRead(readOf(true), finishedOf({{210, 210, 210, 210}}), "ttyUSB0");
    EXPECT_EQ(measures.kept()[0].count(), 1u);
    measures.takeRead(readOf(false, serial_io::ReadOutcome::portLost), finishedOf({}), "ttyUSB0");
    measures.takeRead(readOf(true), finishedOf({{-59, -59, -59, -59}}), "ttyACM0");
    EXPECT_EQ(measures.kept()[0].count(), 1u);
    // The count was 1 before this port too; the minimum shows that the value is the new one and
    // not the old 210.
    EXPECT_EQ(*measures.kept()[0].minimum(), -59);

    const auto before = measures.keptSince();
    // The time given is later than the old one, so an unchanged start would show.
    measures.reset(before + std::chrono::seconds(5));
    EXPECT_EQ(measures.kept()[0].count(), 0u);
    EXPECT_EQ(measures.keptSince(), before + std::chrono::seconds(5));
}

TEST_F(ReadingMeasuresTest, AConnectionWithoutAGoodValueSaysNothingOnClose) {
    measures.takeRead(readOf(true), finishedOf({{std::nullopt, std::nullopt, std::nullopt, std::nullopt}}), "COM3");
    measures.portClosed("COM3");
    EXPECT_EQ(console.str(), "");
}

}  // namespace

namespace {

// The broker's alarms: every change of place, also the ones the console holds back.
TEST_F(ReadingMeasuresTest, TheListenerHearsEachChangeOfPlaceWithItsValueAndBand) {
    std::vector<std::string> heard;
    measures.setLimitListener([&heard](const LimitChange& change) {
        heard.push_back("C" + std::to_string(change.channel + 1) + " " + placeName(change.place) + " " +
                        std::to_string(change.hundredths) + " " + bandText(change.band));
    });
    // 200 is at the end and still within, 201 is the first change, and 213 is none.
    measures.takeRead(readOf(true), finishedOf({{53, 200, 0, 0}, {53, 201, 0, 0}, {53, 213, 0, 0}}), "ttyUSB0");
    // 199 is just past the dead band, so each read brings a return and a new exit: 1 + 30 * 2 = 61
    // changes, counted although the console holds lines back.
    for (int i = 0; i < 30; ++i) measures.takeRead(readOf(false), finishedOf({{53, 199, 0, 0}, {53, 210, 0, 0}}), "ttyUSB0");
    ASSERT_EQ(heard.size(), 61u);
    EXPECT_EQ(heard[0], "C2 above 201 ..2.00");
    EXPECT_EQ(heard[1], "C2 within 199 ..2.00");
    EXPECT_EQ(heard[60], "C2 above 210 ..2.00");
}

}  // namespace

// The statistics' NOW row and the ALARM grille follow this: out from the read that took the
// channel out, in again only past the dead band, as the limit lines say.
TEST_F(ReadingMeasuresTest, OutsideSinceTheReadThatTookTheChannelOutUntilItIsBackPastTheDeadBand) {
    using std::chrono::seconds;
    // Times are passed in with each read, so the expected start of the exit is exact.
    const ReadingMeasures::Clock::time_point start{seconds(1'800'000'000)};
    measures.takeRead(readOf(true), finishedOf({{53, 115, 0, 0}}), "ttyUSB0", start);
    EXPECT_FALSE(measures.outsideSince()[1]);
    measures.takeRead(readOf(false), finishedOf({{53, 210, 0, 0}}), "ttyUSB0", start + seconds(3));
    measures.takeRead(readOf(false), finishedOf({{53, 250, 0, 0}}), "ttyUSB0", start + seconds(5));
    EXPECT_EQ(measures.outsideSince()[1], start + seconds(3)) << "still the first read outside";
    // The value is no longer above the end, but 199 or less is needed to return, so the time of
    // the exit stays.
    measures.takeRead(readOf(false), finishedOf({{53, 200, 0, 0}}), "ttyUSB0", start + seconds(6));
    EXPECT_EQ(measures.outsideSince()[1], start + seconds(3)) << "at the end, within the dead band: still out";
    // 150 is well past the dead band: the return clears the time.
    measures.takeRead(readOf(false), finishedOf({{53, 150, 0, 0}}), "ttyUSB0", start + seconds(7));
    EXPECT_FALSE(measures.outsideSince()[1]);
    EXPECT_FALSE(measures.outsideSince()[0]) << "no band: never out";
}
