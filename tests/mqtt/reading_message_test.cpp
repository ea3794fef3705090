/*
 * Checks the reader of MQTT payloads against the writer and against texts written by hand.
 * Payloads made by readingJson must come back with the same hundredths, instant and sequence
 * number. A payload in another layout must give the same kind of result, and a table of bad
 * payloads must each be refused with an exact reason. The reader returns a bool and fills either
 * the message or the problem text, both passed in by the caller.
 */
#include "mqtt/reading_message.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "mqtt/reading_json.hpp"

namespace {

using std::chrono::system_clock;

// In UTC this is 2026-12-15 09:04:05.123, which the texts below write as 10:04:05.123+01:00.
const system_clock::time_point someInstant =
    system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(std::chrono::milliseconds(1797325445123)));

TEST(ReadingMessage, ReadsWhatTheLoggerPublishesExactly) {
    // Values whose binary float form is inexact, and the ends of what a reading holds.
    const std::vector<std::vector<std::int32_t>> cases{
        {53, 210, -115, -5}, {0, -1, 1, 19999}, {INT32_MAX, INT32_MIN, -100, 100}};
    // Each value goes to text and back, and must not change by even one hundredth. As a double,
    // 1.15 times 100 is slightly below 115, so a reader that cut off the fraction would turn -115
    // into -114.
    for (const auto& values : cases) {
        const std::string payload = readingJson(values, someInstant, 42);
        ReadingMessage message;
        std::string problem;
        ASSERT_TRUE(readReadingMessage(payload, message, problem)) << payload << ": " << problem;
        EXPECT_EQ(std::vector<std::int32_t>(message.reading.hundredths.begin(), message.reading.hundredths.end()), values);
        EXPECT_EQ(message.reading.completedAt, someInstant);
        EXPECT_EQ(message.sequence, 42u);
    }
}

TEST(ReadingMessage, TakesWhiteSpaceAnyFieldOrderAndAPort) {
    ReadingMessage message;
    std::string problem;
    // The time stamp's own offset decides the instant, so the result does not depend on the time
    // zone of the machine. The port may be given, though the payloads of readingJson above have
    // none.
    EXPECT_TRUE(readReadingMessage(
        " {\n \"seq\" : 1 , \"C4\":10.00,\"C3\":-1.15,\"C2\":2.10,\"C1\":0.53,\"port\":\"COM3\","
        "\"time\":\"2026-12-15T10:04:05.123+01:00\"}\n",
        message, problem))
        << problem;
    EXPECT_EQ(message.reading.hundredths, (std::array<std::int32_t, 4>{53, 210, -115, 1000}));
    EXPECT_EQ(message.reading.completedAt, someInstant);
}

TEST(ReadingMessage, RefusesWhatIsNoReadingWithItsReason) {
    const std::string time = "\"time\":\"2026-12-15T10:04:05.123+01:00\"";
    const std::string values = "\"C1\":0.53,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00";
    struct Case {
        std::string payload;
        std::string reason;
    };
    // Most payloads break one rule and keep the rest intact, so the reason can be pinned to it.
    // 5.3e-1 equals 0.53 but is refused, as two written decimals are required. 21474836.48 is
    // 2147483648 hundredths, one more than an int32 holds. Bytes that are not printable come back
    // escaped in the reason, as \xFF. The 1025 blanks are refused for their length and not as "not
    // a JSON object", so the length is checked first.
    const std::vector<Case> cases{
        {"", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"{" + time + "," + values + ",\"seq\":1", "not valid JSON"},
        {"{" + time + "," + values + ",\"seq\":1}}", "text after the JSON object"},
        {"{" + time + "," + values + ",\"seq\":1}x", "text after the JSON object"},
        {"{" + time + "," + values + "\"seq\":1}", "not valid JSON"},
        {"{" + time + ",\"C1\":0.53,\"C2\":2.10,\"C3\":-1.15,\"seq\":1}", "no field 'C4'"},
        {"{" + values + ",\"seq\":1}", "no field 'time'"},
        {"{" + time + "," + values + "}", "no field 'seq'"},
        {"{" + time + "," + values + ",\"C5\":1.00,\"seq\":1}", "unknown field 'C5'"},
        {"{" + time + "," + values + ",\"C1\":1.00,\"seq\":1}", "field 'C1' given twice"},
        {"{" + time + ",\"C1\":0.5,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "C1 '0.5' is not a value with two decimals"},
        {"{" + time + ",\"C1\":0.530,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "C1 '0.530' is not a value with two decimals"},
        {"{" + time + ",\"C1\":5.3e-1,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "C1 '5.3e-1' is not a value with two decimals"},
        {"{" + time + ",\"C1\":21474836.48,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "C1 '21474836.48' is not a value with two decimals"},
        {"{" + time + ",\"C1\":\"0.53\",\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "field 'C1' is not a number"},
        {"{" + time + ",\"C1\":null,\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "not valid JSON"},
        {"{" + time + ",\"C1\":[0.53],\"C2\":2.10,\"C3\":-1.15,\"C4\":1.00,\"seq\":1}", "not valid JSON"},
        {"{\"time\":\"yesterday\"," + values + ",\"seq\":1}", "time 'yesterday' is not a time stamp"},
        {"{\"time\":1797325445," + values + ",\"seq\":1}", "field 'time' is not a plain string"},
        {"{" + time + "," + values + ",\"seq\":0}", "seq '0' is not a whole number from 1"},
        {"{" + time + "," + values + ",\"seq\":-3}", "seq '-3' is not a whole number from 1"},
        {"{" + time + "," + values + ",\"seq\":1.5}", "seq '1.5' is not a whole number from 1"},
        {"{" + time + "," + values + ",\"seq\":1,\"port\":\"a\\u0000b\"}", "field 'port' is not a plain string"},
        {"{\"\x1b[2J\":1}", "not valid JSON"},
        {"{\"\xff\xfe\":1}", "unknown field '\\xFF\\xFE'"},
        {std::string(1025, ' '), "too long (1025 bytes)"},
    };
    for (const Case& c : cases) {
        // Made anew for each payload, so that no reason left from the case before can pass for
        // this one's.
        ReadingMessage message;
        std::string problem;
        EXPECT_FALSE(readReadingMessage(c.payload, message, problem)) << c.payload;
        EXPECT_EQ(problem, c.reason) << c.payload;
    }
}

}  // namespace
