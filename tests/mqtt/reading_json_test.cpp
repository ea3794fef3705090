#include "mqtt/reading_json.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "readings/local_time_text.hpp"
#include "mqtt/publisher_inbox.hpp"
#include "outlets/csv/reading_recorder.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

const system_clock::time_point readAt{milliseconds(1797325445123)};  // 2026-12-15, .123 s

TEST(ReadingJson, HasTheTimeAndVoltsOfTheCsvRow) {
    const std::vector<std::int32_t> values{53, 210, 115, -59};
    const std::string json = readingJson(values, readAt, 1);
    EXPECT_EQ(json,
              "{\"time\":\"" + isoLocalTimeText(readAt) + "\",\"C1\":0.53,\"C2\":2.10,\"C3\":1.15,\"C4\":-0.59,\"seq\":1}");

    // The same fields as the recording's row, then "seq".
    std::smatch fields;
    const std::regex form(R"re(\{"time":"([^"]+)","C1":(.+),"C2":(.+),"C3":(.+),"C4":(.+),"seq":1\})re");
    ASSERT_TRUE(std::regex_match(json, fields, form)) << json;
    EXPECT_EQ(fields.str(1) + "," + fields.str(2) + "," + fields.str(3) + "," + fields.str(4) + "," + fields.str(5) + "\n",
              recordingRow(CompleteReading{{values[0], values[1], values[2], values[3]}, readAt}));
}

TEST(ReadingJson, WritesEveryValueAsAJsonNumber) {
    EXPECT_EQ(readingJson({150, 225, -50, 1000}, readAt, 42),
              "{\"time\":\"" + isoLocalTimeText(readAt) + "\",\"C1\":1.50,\"C2\":2.25,\"C3\":-0.50,\"C4\":10.00,\"seq\":42}");
    // The counter is written whole, up to its largest value.
    EXPECT_EQ(readingJson({-5, 0, 2147483647, -2147483647 - 1}, readAt, 18446744073709551615u),
              "{\"time\":\"" + isoLocalTimeText(readAt) +
                  "\",\"C1\":-0.05,\"C2\":0.00,\"C3\":21474836.47,\"C4\":-21474836.48,\"seq\":18446744073709551615}");
}

TEST(PublisherInbox, KeepsTheNewestReadingsAndCountsTheDropped) {
    PublisherInbox inbox(3);
    for (const char* reading : {"r1", "r2", "r3", "r4", "r5"}) inbox.addReading(reading);
    const auto now = std::chrono::steady_clock::now();
    PublisherInbox::Batch batch = inbox.take(2, now);
    EXPECT_EQ(batch.readings, (std::vector<std::string>{"r3", "r4"}));
    EXPECT_EQ(batch.droppedWhileAway, 2u);  // not connected yet
    EXPECT_EQ(batch.readingsLeft, 1u);

    // Events go first; readings wait while there are events, and while none is wanted.
    inbox.addEvent({CourierEvent::Kind::Delivered, 7, 0, {}});
    batch = inbox.take(5, now);
    ASSERT_EQ(batch.events.size(), 1u);
    EXPECT_EQ(batch.events[0].code, 7);
    EXPECT_TRUE(batch.readings.empty());
    EXPECT_EQ(batch.droppedWhileAway + batch.droppedBehind, 0u);
    EXPECT_TRUE(inbox.take(0, now).readings.empty());
    EXPECT_EQ(inbox.take(5, now).readings, (std::vector<std::string>{"r5"}));
}

// A replay asks for room and waits: the bound holds unless the broker is away, and a drop
// while connected is counted as the broker being slower, not away.
TEST(PublisherInbox, RoomFollowsTheBoundAndTheLink) {
    using namespace std::chrono_literals;
    PublisherInbox inbox(3);
    inbox.setLink(true, false);
    EXPECT_EQ(inbox.room(), 3u);
    for (const char* reading : {"r1", "r2", "r3", "r4"}) inbox.addReading(reading);
    EXPECT_EQ(inbox.waitForRoom(0ms), 0u);
    std::size_t roomSeen = 0;
    std::thread waiter([&] { roomSeen = inbox.waitForRoom(std::chrono::minutes(1)); });
    const PublisherInbox::Batch batch = inbox.take(2, std::chrono::steady_clock::now());
    waiter.join();  // woken by the take
    EXPECT_EQ(roomSeen, 2u);
    EXPECT_EQ(batch.droppedBehind, 1u);
    EXPECT_EQ(batch.droppedWhileAway, 0u);
    inbox.setLink(false, true);  // nothing would come of waiting
    EXPECT_EQ(inbox.room(), std::numeric_limits<std::size_t>::max());
    inbox.setLink(false, false);  // connecting: the bound again
    EXPECT_EQ(inbox.room(), 2u);
}

}  // namespace
