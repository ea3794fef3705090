// The statistics view's table holds what a calculator says of the readings, as the view
// draws it: each cell checked against figures worked out by hand.
#include <gtest/gtest.h>

#include "measure/limit_band.hpp"
#include "panel/views/statistics_view.hpp"

namespace {

std::vector<std::string> column(const std::vector<StatisticsRow>& table, std::size_t channel) {
    std::vector<std::string> cells;
    for (const StatisticsRow& row : table) cells.push_back(row.label + " " + row.cells[channel]);
    return cells;
}

}  // namespace

TEST(StatisticsTable, ShowsWhatACalculatorSaysOfAKnownSequence) {
    const LimitsParse limits = parseLimits({"C1=-1:2"});
    ASSERT_TRUE(limits.problem.empty());
    ChannelStatisticsSet shown;
    // C1: 0.53, 2.10, -1.15: mean 0.49333..., sample deviation 1.62531..., two outside -1.00..2.00.
    for (const std::int32_t value : {53, 210, -115}) shown[0].add(value, value > 200 || value < -100);
    shown[2].add(115);  // one reading: no spread
    // C4: -0.0025 V on average rounds away from zero.
    for (const std::int32_t value : {-1, 0, 0, 0}) shown[3].add(value);

    const std::vector<StatisticsRow> table = statisticsTable(shown, limits.limits);
    EXPECT_EQ(column(table, 0), (std::vector<std::string>{"N 3", "MIN -1.15", "MAX 2.10", "AVG 0.493", "SD 1.625",
                                                          "PK-PK 3.25", "OUT 2"}));
    EXPECT_EQ(column(table, 1), (std::vector<std::string>{"N 0", "MIN -", "MAX -", "AVG -", "SD -", "PK-PK -", "OUT -"}));
    EXPECT_EQ(column(table, 2), (std::vector<std::string>{"N 1", "MIN 1.15", "MAX 1.15", "AVG 1.150", "SD 0.000",
                                                          "PK-PK 0.00", "OUT -"}));
    EXPECT_EQ(column(table, 3), (std::vector<std::string>{"N 4", "MIN -0.01", "MAX 0.00", "AVG -0.003", "SD 0.005",
                                                          "PK-PK 0.01", "OUT -"}));
    // Without a band there is no OUT row.
    EXPECT_EQ(statisticsTable(shown, ChannelLimits{}).size(), 6u);
}
