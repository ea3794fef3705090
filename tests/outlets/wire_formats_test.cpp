// The outlets' texts: the line protocol's points, the metrics page, and times as seconds.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "outlets/epoch_time_text.hpp"
#include "outlets/line_protocol.hpp"
#include "outlets/metrics_text.hpp"
#include "outlets/point_times.hpp"

namespace {

CompleteReading readingOf(std::array<std::int32_t, channelCount> hundredths, std::int64_t milliseconds) {
    return {hundredths, std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds))};
}

}  // namespace

TEST(LineProtocol, WritesTheVoltsFromTheHundredthsAndTheTimeInMicroseconds) {
    struct Case {
        std::array<std::int32_t, channelCount> hundredths;
        std::string port;
        std::string point;
    };
    const Case cases[] = {
        {{53, 210, -115, 115}, "ttyUSB0", "tqr350,port=ttyUSB0 C1=0.53,C2=2.10,C3=-1.15,C4=1.15 1765852800123004\n"},
        {{-5, 0, 100000, INT32_MIN}, "COM3",
         "tqr350,port=COM3 C1=-0.05,C2=0.00,C3=1000.00,C4=-21474836.48 1765852800123004\n"},
        // Commas, spaces and equals signs escaped, a backslash left as it is (the database
        // would keep an escaping one); a line end cannot end the point.
        {{1, 2, 3, 4}, "my port,a=b\\c\nd",
         "tqr350,port=my\\ port\\,a\\=b\\c_d C1=0.01,C2=0.02,C3=0.03,C4=0.04 1765852800123004\n"},
        {{1, 2, 3, 4}, "q\"b\\x.csv", "tqr350,port=q\"b\\x.csv C1=0.01,C2=0.02,C3=0.03,C4=0.04 1765852800123004\n"},
        // A backslash before an escaped byte stays its own; one at the end would escape the space.
        {{1, 2, 3, 4}, "a\\ b\\", "tqr350,port=a\\\\ b_ C1=0.01,C2=0.02,C3=0.03,C4=0.04 1765852800123004\n"},
        {{1, 2, 3, 4}, "", "tqr350,port=- C1=0.01,C2=0.02,C3=0.03,C4=0.04 1765852800123004\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linePoint(readingOf(c.hundredths, 1765852800123), c.port, 1765852800123004), c.point);
}

// Readings of one millisecond (one read of the port completes several) each get a time of
// their own within it, so that the database keeps every one.
TEST(PointTimes, EveryReadingOfAMillisecondGetsAMicrosecondOfItsOwn) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> milliseconds;
        std::vector<std::int64_t> microseconds;
    };
    const Case cases[] = {
        {"one a millisecond", {1765852800123, 1765852800124, 1765852800130},
         {1765852800123000, 1765852800124000, 1765852800130000}},
        {"three in one millisecond, then the next", {1765852800123, 1765852800123, 1765852800123, 1765852800124},
         {1765852800123000, 1765852800123001, 1765852800123002, 1765852800124000}},
        {"before the epoch", {-2, -2, -1}, {-2000, -1999, -1000}},
        // The clock set back: times start again from the reading's own, not after the last.
        {"the clock stepped back", {1765852800123, 1765852800123, 1765852700000, 1765852700000},
         {1765852800123000, 1765852800123001, 1765852700000000, 1765852700000001}},
    };
    for (const Case& c : cases) {
        PointTimes times;
        std::vector<std::int64_t> given;
        for (const std::int64_t milliseconds : c.milliseconds) given.push_back(times.next(milliseconds));
        EXPECT_EQ(given, c.microseconds) << c.what;
    }

    // More than a thousand in one millisecond spill over rather than overwrite, and the next
    // millisecond's readings come after them.
    PointTimes times;
    for (int k = 0; k < 1002; ++k) EXPECT_EQ(times.next(5), 5000 + k);
    EXPECT_EQ(times.next(6), 6002);
    EXPECT_EQ(times.next(7), 7000);
}

TEST(EpochTimeText, SecondsWithThreeDecimalsOnBothSidesOfTheEpoch) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1765852800123, "1765852800.123"}, {5, "0.005"}, {0, "0.000"}, {-1, "-0.001"}, {-1500, "-1.500"},
        {INT64_MIN, "-9223372036854775.808"}};
    for (const auto& [milliseconds, text] : cases) EXPECT_EQ(secondsText(milliseconds), text);
    // Before the epoch a time is cut toward the past, as the database does.
    EXPECT_EQ(epochMilliseconds(std::chrono::system_clock::time_point(std::chrono::microseconds(-1))), -1);
}

TEST(MetricsText, ValuesAsSentNoneForAnUnreadableChannelAndNoneWhileThePortIsClosed) {
    MetricsSnapshot snapshot;
    snapshot.port = "tty\"USB\\0";
    snapshot.portOpen = true;
    snapshot.channels = {53, 210, -115, std::nullopt};  // C4's line could not be read
    snapshot.lastReadingMilliseconds = 1765852800123;
    snapshot.readings = 7;
    snapshot.unreadableLines = 2;
    snapshot.droppedReadings = 1;
    snapshot.recordedRows = 6;
    const std::string page = metricsText(snapshot);
    for (const char* sample : {"tqr350_channel_volts{port=\"tty\\\"USB\\\\0\",channel=\"C1\"} 0.53\n",
                               "tqr350_channel_volts{port=\"tty\\\"USB\\\\0\",channel=\"C2\"} 2.10\n",
                               "tqr350_channel_volts{port=\"tty\\\"USB\\\\0\",channel=\"C3\"} -1.15\n",
                               "tqr350_port_open{port=\"tty\\\"USB\\\\0\"} 1\n",
                               "tqr350_last_reading_timestamp_seconds 1765852800.123\n", "tqr350_readings_total 7\n",
                               "tqr350_unreadable_lines_total 2\n", "tqr350_dropped_readings_total 1\n",
                               "tqr350_recorded_rows_total 6\n", "# TYPE tqr350_readings_total counter\n"})
        EXPECT_NE(page.find(sample), std::string::npos) << sample << "\n" << page;
    EXPECT_EQ(page.find("channel=\"C4\""), std::string::npos) << page;
    EXPECT_EQ(page.find("tqr350_mqtt_"), std::string::npos) << "not publishing:\n" << page;

    snapshot.mqtt = MqttLinkState{false, 12, 3};
    const std::string publishing = metricsText(snapshot);
    for (const char* sample : {"tqr350_mqtt_connected 0\n", "tqr350_mqtt_queued_readings 12\n",
                               "tqr350_mqtt_dropped_readings_total 3\n", "# TYPE tqr350_mqtt_dropped_readings_total counter\n"})
        EXPECT_NE(publishing.find(sample), std::string::npos) << sample << "\n" << publishing;

    snapshot.portOpen = false;
    snapshot.channels = {};
    snapshot.recordedRows.reset();
    const std::string closed = metricsText(snapshot);
    EXPECT_EQ(closed.find("tqr350_channel_volts{"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("tqr350_recorded_rows_total"), std::string::npos) << closed;
    EXPECT_NE(closed.find("tqr350_port_open{port=\"tty\\\"USB\\\\0\"} 0\n"), std::string::npos) << closed;
}

TEST(MetricsText, EachBandedChannelsLimitStateAndItsReadingsOutside) {
    MetricsSnapshot snapshot;
    snapshot.port = "ttyUSB0";
    EXPECT_EQ(metricsText(snapshot).find("limit"), std::string::npos) << "no band, no limit metrics";
    snapshot.limits[0] = ChannelLimitState{"above", 3};
    snapshot.limits[2] = ChannelLimitState{"within", 0};
    const std::string page = metricsText(snapshot);
    for (const char* sample : {"# TYPE tqr350_channel_limit_state gauge\n",
                               "tqr350_channel_limit_state{channel=\"C1\",state=\"within\"} 0\n",
                               "tqr350_channel_limit_state{channel=\"C1\",state=\"above\"} 1\n",
                               "tqr350_channel_limit_state{channel=\"C1\",state=\"below\"} 0\n",
                               "tqr350_channel_limit_state{channel=\"C3\",state=\"within\"} 1\n",
                               "# TYPE tqr350_channel_outside_band_readings_total counter\n",
                               "tqr350_channel_outside_band_readings_total{channel=\"C1\"} 3\n",
                               "tqr350_channel_outside_band_readings_total{channel=\"C3\"} 0\n"})
        EXPECT_NE(page.find(sample), std::string::npos) << sample << "\n" << page;
    EXPECT_EQ(page.find("channel=\"C2\""), std::string::npos) << page;
}
