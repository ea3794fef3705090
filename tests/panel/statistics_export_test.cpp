// E: the statistics as the view shows them, the NOW row with how long a channel has been out,
// and the CSV file beside the pictures that holds the same figures and replaces no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>

#include "measure/limit_band.hpp"
#include "panel/pictures/statistics_file.hpp"
#include "panel/views/statistics_view.hpp"

namespace {

using std::chrono::seconds;
using Wall = std::chrono::system_clock;

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string, which then fails the comparison with the expected text.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        // A random number and the address of this object go into the name, so that test runs at
        // the same time do not share, and then delete, one folder.
        path = std::filesystem::temp_directory_path() /
               ("tqr350-statistics-test-" + std::to_string(std::random_device{}()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() {
        // With an error code the removal reports a failure here instead of throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

TEST(StatisticsExport, NowRowSaysWhichChannelsAreOutAndForHowLong) {
    const ChannelLimits limits = parseLimits({"C1=0:1", "C2=0:1", "C3=0:1"}).limits;
    const Wall::time_point now{seconds(1'800'000'000)};
    OutsideSince since{};
    // C1 and C3 are out and C2 has no start time, so it is in. C4 has no start time either, but
    // also no band, which is why its cell is a dash and not "in".
    since[0] = now - seconds(12);
    since[2] = now - seconds(3 * 3600 + 4 * 60 + 5);
    const std::optional<StatisticsRow> row = limitStateRow(limits, since, now);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, "NOW");
    EXPECT_EQ(row->cells, (std::array<std::string, channelCount>{"out 12 s", "in", "out 3 h 04 min", "-"}));
    EXPECT_FALSE(limitStateRow(ChannelLimits{}, since, now)) << "no band, no row";

    // Both sides of each change of unit. From an hour on the seconds are dropped, as with C3
    // above: 11045 s reads 3 h 04 min. A negative span, which a clock set back can give, reads 0
    // s.
    const std::pair<seconds, const char*> spans[] = {
        {seconds(0), "0 s"}, {seconds(59), "59 s"}, {seconds(60), "1 min 00 s"}, {seconds(3599), "59 min 59 s"},
        {seconds(3600), "1 h 00 min"}, {seconds(-5), "0 s"}};
    for (const auto& [span, text] : spans) EXPECT_EQ(outsideForText(span), text) << span.count();
}

TEST(StatisticsExport, FileHoldsTheViewsFiguresAndNeverReplacesOne) {
    const LimitsParse limits = parseLimits({"C1=-1:2"});
    std::ostringstream console;
    ReadingMeasures measures(limits.limits, console);
    ReadResult read;
    read.firstSinceConnect = true;
    ReadingsOfRead taken;
    // Readings are in hundredths, and the fourth channel has none. C1 holds 0.53, 2.10 and 2.53:
    // the mean is 5.16 / 3 = 1.720, and two values lie above the limit of 2, so OUT is 2. SD
    // divides by one less than the count: the squared deviations add up to 2.2166, half of that is
    // 1.1083, and its root is 1.053.
    taken.finished = {{53, 210, -115, std::nullopt}, {210, 211, -115, std::nullopt}, {253, 212, -115, std::nullopt}};
    const Wall::time_point at{seconds(1'800'000'000)};
    measures.takeRead(read, taken, "ttyUSB0", at);
    // The view's clock is fixed four seconds after the read, which is where "out 4 s" in the NOW
    // row comes from.
    StatisticsView view(measures, sf::Font(), [at] { return at + seconds(4); });
    const std::vector<StatisticsRow> table = view.shownTable();

    EXPECT_EQ(statisticsCsv(table),
              "statistic,C1,C2,C3,C4\n"
              "N,3,3,3,0\n"
              "MIN,0.53,2.10,-1.15,-\n"
              "MAX,2.53,2.12,-1.15,-\n"
              "AVG,1.720,2.110,-1.150,-\n"
              "SD,1.053,0.010,0.000,-\n"
              "PK-PK,2.00,0.02,0.00,-\n"
              "OUT,2,-,-,-\n"
              "NOW,out 4 s,-,-,-\n");

    TemporaryFolder folder;
    const PictureOutcome first = saveStatistics(table, folder.path, at);
    // The same table and the same time lead to the same file name, so the second save has to find
    // a free one: it adds -2 before the extension and leaves the first file alone.
    const PictureOutcome second = saveStatistics(table, folder.path, at);
    ASSERT_TRUE(first.saved) << first.consoleLine;
    ASSERT_TRUE(second.saved) << second.consoleLine;
    EXPECT_EQ(first.path.filename().u8string().rfind("tqr350-statistics-", 0), 0u) << first.path;
    EXPECT_EQ(first.path.extension(), ".csv");
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(second.path.stem().u8string().substr(second.path.stem().u8string().size() - 2), "-2");
    EXPECT_EQ(contentsOf(first.path), statisticsCsv(table));
    EXPECT_EQ(contentsOf(second.path), statisticsCsv(table));
    EXPECT_EQ(first.consoleLine, "Statistics saved to " + first.path.u8string());

    // A missing folder is reported, not created, and the failure comes back in the outcome with
    // the line for the console.
    const PictureOutcome missing = saveStatistics(table, folder.path / "gone", at);
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.consoleLine, "Error: Statistics not saved to " + (folder.path / "gone").u8string() +
                                       ": no such folder");
    const PictureOutcome notAFolder = saveStatistics(table, first.path, at);
    EXPECT_FALSE(notAFolder.saved);
    EXPECT_NE(notAFolder.consoleLine.find(": not a folder"), std::string::npos) << notAFolder.consoleLine;
    EXPECT_EQ(contentsOf(first.path), statisticsCsv(table)) << "the file named as the folder is untouched";
}
