// The publisher's tests: a publisher whose console lines the test sees, the readings of a
// run, and helpers to start it against a broker on loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "broker_fixture.hpp"
#include "mqtt/reading_json.hpp"
#include "mqtt/reading_publisher.hpp"

inline const std::chrono::system_clock::time_point readAt{std::chrono::milliseconds(1797325445123)};  // 2026-12-15, .123 s
inline const std::string readingsTopic = "lab/bench1/readings";
inline const std::string statusTopic = "lab/bench1/status";
inline const std::string anonymous = "allow_anonymous true\n";

inline std::string persistentIn(const TempDir& dir) {
    // Sessions and their queued messages outlive a restart of the broker.
    return "persistence true\npersistence_location " + dir.path() + "/\nmax_queued_messages 0\n";
}

// The i-th reading of a run: C4 counts, so that each one is told apart.
inline std::vector<std::int32_t> valuesOf(int i) { return {i % 100, -i % 7, 1, i}; }
inline std::chrono::system_clock::time_point timeOf(int i) { return readAt + std::chrono::milliseconds(17 * i); }

class PublisherTest : public testing::Test {
protected:
    std::string url(int port, const char* scheme = "mqtt") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/lab/bench1";
    }

    bool start(const std::string& publishUrl, const std::string& caFile = "", const std::string& passwordFile = "") {
        PublishOptions options;
        options.url = publishUrl;
        options.caFile = caFile;
        options.passwordFile = passwordFile;
        std::string problem;
        const bool started = startPublishing(publisher, options, problem);
        EXPECT_TRUE(started) << problem;
        return started;
    }

    std::string connectedLine(int port) const { return "MQTT: connected to 127.0.0.1:" + std::to_string(port); }
    std::string brokerAt(int port) const { return "the broker at 127.0.0.1:" + std::to_string(port); }

    void publishRun(int from, int to) {
        for (int i = from; i < to; ++i) publisher.publish(valuesOf(i), timeOf(i));
    }

    // The payloads of a run, as they must arrive: the i-th reading of the run is "seq" i + 1.
    static std::vector<std::string> expectedRun(int from, int to) {
        std::vector<std::string> payloads;
        for (int i = from; i < to; ++i) payloads.push_back(readingJson(valuesOf(i), timeOf(i), i + 1));
        return payloads;
    }

    static void expectSameRun(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "reading " << i;
    }

    TempDir dir;
    WaitQueue<std::string> lines;  // the publisher's console lines
    ReadingPublisher publisher{[this](const std::string& line) { lines.push(line); }};
};
