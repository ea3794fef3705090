// The chart's per-column history: every minimum and maximum kept, a size bounded whatever the
// rate, and the gaps of missing values, silence and lost ports.
#include "readings/column_history.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace {

using Clock = ColumnHistory::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// 10 columns of 100 ms over one second; time 0 lies far from the epoch, as a real clock's does.
const Clock::time_point start{seconds(1000)};

ChannelReadout all(std::int32_t value) { return {value, value, value, value}; }

TEST(ColumnHistory, KeepsEveryMinimumAndMaximumOfAColumn) {
    ColumnHistory history(10, seconds(1));
    // 2.10 V with one spike up and one down, all within one column, then 0.53 V.
    const std::int32_t values[] = {210, 210, 1999, 210, -53, 210, 53};
    for (int i = 0; i < 7; ++i) history.add(start + milliseconds(10 * i), all(values[i]));
    const HistoryColumn* column = history.column(history.columnOf(start));
    ASSERT_NE(column, nullptr);
    for (const auto& span : column->channels) {
        ASSERT_TRUE(span);
        EXPECT_EQ(span->low, -53);
        EXPECT_EQ(span->high, 1999);
        EXPECT_EQ(span->first, 210);
        EXPECT_EQ(span->last, 53);
    }
}

TEST(ColumnHistory, SizeIsBoundedAtAnyRateAndOldColumnsLeave) {
    ColumnHistory history(10, seconds(1));
    // An hour at 10000 readings a second, 1 µs apart within each burst of 100.
    const std::size_t before = history.columnCount();
    for (int second = 0; second < 3600; second += 60)
        for (int i = 0; i < 1000; ++i) history.add(start + seconds(second) + std::chrono::microseconds(i), all(i));
    EXPECT_EQ(history.columnCount(), before);
    const std::int64_t newest = history.columnOf(start + seconds(3540));
    ASSERT_NE(history.column(newest), nullptr);
    EXPECT_EQ(history.column(newest)->channels[0]->high, 999);
    // A column a full window back has left, even though its cell was never written again.
    EXPECT_EQ(history.column(newest - 10), nullptr);
    EXPECT_EQ(history.column(history.columnOf(start)), nullptr);
}

TEST(ColumnHistory, LinesJoinNeighboursAndBreakAtGaps) {
    ColumnHistory history(100, seconds(100));  // one column a second
    history.add(start, all(100));
    history.add(start + seconds(1), all(110));             // neighbour: joined
    history.add(start + seconds(3), all(120));             // 2 s later, within the join limit
    history.add(start + seconds(6), all(125));             // 3 s later: a gap
    history.add(start + seconds(20), all(130));            // a silent spell: a gap
    history.add(start + seconds(21), {140, std::nullopt, 140, 140});  // C2 unreadable
    history.add(start + seconds(22), all(150));             // C2 back after its cut
    history.cut();                                          // port lost
    history.add(start + seconds(23), all(160));

    struct Expect {
        int second;
        std::optional<bool> c1Joins;  // none: no value in the column
        std::optional<bool> c2Joins;
    };
    const Expect expected[] = {{0, false, false},  {1, true, true},  {2, std::nullopt, std::nullopt},
                               {3, true, true},    {6, false, false},  {20, false, false}, {21, true, std::nullopt},
                               {22, true, false},  {23, false, false}};
    for (const Expect& e : expected) {
        const HistoryColumn* column = history.column(history.columnOf(start + seconds(e.second)));
        const auto joins = [&](std::size_t channel) -> std::optional<bool> {
            if (column == nullptr || !column->channels[channel]) return std::nullopt;
            return column->channels[channel]->joinsPrevious;
        };
        EXPECT_EQ(joins(0), e.c1Joins) << "second " << e.second;
        EXPECT_EQ(joins(1), e.c2Joins) << "second " << e.second;
    }
}

TEST(ColumnHistory, LateTimesJoinTheNewestColumnAndEveryChangeCounts) {
    ColumnHistory history(10, seconds(1));
    history.add(start + milliseconds(550), all(1));
    const std::uint64_t version = history.version();
    history.add(start, all(2));  // stamped before the newest
    EXPECT_GT(history.version(), version);
    EXPECT_EQ(history.column(history.columnOf(start)), nullptr);
    EXPECT_EQ(history.column(history.columnOf(start + milliseconds(550)))->channels[0]->last, 2);
}

}  // namespace
