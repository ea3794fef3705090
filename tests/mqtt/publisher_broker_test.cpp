// The publisher against Debian's mosquitto broker on loopback.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "broker_fixture.hpp"
#include "mqtt/limit_alarm_json.hpp"
#include "readings/local_time_text.hpp"
#include "publisher_fixture.hpp"

#if !defined(TQR350_PUBLISH_HELPER)
#error "The build must name the helper"
#endif

extern char** environ;

namespace {

using std::chrono::milliseconds;

TEST_F(PublisherTest, PublishesEachReadingAsJsonAndItsStatus) {
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    TestSubscriber subscriber(broker.port(), readingsTopic);
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));

    publisher.publish({53, 210, 115, -59}, readAt);
    publisher.publish({1, 2, 3}, readAt);  // not a reading the readout shows
    publisher.publish({150, 225, -50, 1000}, readAt + milliseconds(17));
    const std::vector<Received> readings = subscriber.waitForMessages(readingsTopic, 2);
    ASSERT_EQ(readings.size(), 2u);
    // "seq" counts the readings published: the refused one has none.
    EXPECT_EQ(readings[0].payload,
              "{\"time\":\"" + isoLocalTimeText(readAt) + "\",\"C1\":0.53,\"C2\":2.10,\"C3\":1.15,\"C4\":-0.59,\"seq\":1}");
    EXPECT_EQ(readings[1].payload, "{\"time\":\"" + isoLocalTimeText(readAt + milliseconds(17)) +
                                       "\",\"C1\":1.50,\"C2\":2.25,\"C3\":-0.50,\"C4\":10.00,\"seq\":2}");
    EXPECT_EQ(readings[0].qos, 1);
    EXPECT_FALSE(readings[0].retained);

    {
        TestSubscriber status(broker.port(), statusTopic);
        const std::vector<Received> online = status.waitForMessages(statusTopic, 1);
        ASSERT_EQ(online.size(), 1u);
        EXPECT_EQ(online[0].payload, "online");
        EXPECT_TRUE(online[0].retained);
    }
    publisher.stop();
    TestSubscriber status(broker.port(), statusTopic);
    const std::vector<Received> offline = status.waitForMessages(statusTopic, 1);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].payload, "offline");
    EXPECT_TRUE(offline[0].retained);
    EXPECT_EQ(lines.snapshot(), std::vector<std::string>{connectedLine(broker.port())});
}

TEST_F(PublisherTest, PublishesEachLimitChangeToAlarmsBesideTheReadings) {
    const std::string alarmsTopic = "lab/bench1/alarms";
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    TestSubscriber subscriber(broker.port(), alarmsTopic);
    TestSubscriber readingsSubscriber(broker.port(), readingsTopic);
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(readingsSubscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));

    publisher.publish({213, 210, 115, -59}, readAt);
    publisher.publishAlarm(limitAlarmJson(readAt, 0, "above", 213, -150, 200));
    publisher.publishAlarm(limitAlarmJson(readAt, 3, "within", -59, std::nullopt, 100));
    const std::vector<Received> alarms = subscriber.waitForMessages(alarmsTopic, 2);
    ASSERT_EQ(alarms.size(), 2u);
    const std::string time = isoLocalTimeText(readAt);
    EXPECT_EQ(alarms[0].payload, "{\"time\":\"" + time +
                                     "\",\"channel\":\"C1\",\"state\":\"above\",\"value\":2.13,"
                                     "\"band\":{\"low\":-1.50,\"high\":2.00}}");
    EXPECT_EQ(alarms[1].payload, "{\"time\":\"" + time +
                                     "\",\"channel\":\"C4\",\"state\":\"within\",\"value\":-0.59,"
                                     "\"band\":{\"low\":null,\"high\":1.00}}");
    EXPECT_EQ(alarms[0].qos, 1);
    EXPECT_FALSE(alarms[0].retained);
    // The readings' topic and JSON stay as they were.
    const std::vector<Received> readings = readingsSubscriber.waitForMessages(readingsTopic, 1);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].payload,
              "{\"time\":\"" + time + "\",\"C1\":2.13,\"C2\":2.10,\"C3\":1.15,\"C4\":-0.59,\"seq\":1}");
}

// Starts the helper program with its standard output on a pipe; reads it until a line has text.
class HelperProcess {
public:
    explicit HelperProcess(const std::string& url) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::string program = TQR350_PUBLISH_HELPER;
        char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        output = ends[0];
        if (error != 0) throw std::runtime_error("cannot start the helper");
    }
    ~HelperProcess() {
        kill();
        close(output);
    }

    bool waitForOutput(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char block[256];
            const ssize_t count = read(output, block, sizeof block);
            if (count <= 0) break;
            seen.append(block, static_cast<std::size_t>(count));
        }
        return seen.find(text) != std::string::npos;
    }

    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    std::string seen;

private:
    pid_t pid = -1;
    int output = -1;
};

TEST_F(PublisherTest, LastWillSaysOfflineWhenThePublisherIsKilled) {
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    TestSubscriber status(broker.port(), statusTopic);
    ASSERT_TRUE(status.waitUntilSubscribed());
    HelperProcess helper(url(broker.port()));
    ASSERT_TRUE(helper.waitForOutput(connectedLine(broker.port()))) << helper.seen;
    ASSERT_TRUE(status.waitForPayload(statusTopic, "online"));

    helper.kill();
    ASSERT_TRUE(status.waitForPayload(statusTopic, "offline"));
    TestSubscriber later(broker.port(), statusTopic);
    const std::vector<Received> retained = later.waitForMessages(statusTopic, 1);
    ASSERT_EQ(retained.size(), 1u);
    EXPECT_EQ(retained[0].payload, "offline");
    EXPECT_TRUE(retained[0].retained);
}

struct LateBrokerCase {
    const char* name;
    int readings;  // published while the broker is away
    int dropped;   // the oldest beyond the queue's 10,000
};

std::ostream& operator<<(std::ostream& out, const LateBrokerCase& c) { return out << c.name; }

class LateBrokerTest : public PublisherTest, public testing::WithParamInterface<LateBrokerCase> {};

TEST_P(LateBrokerTest, QueuedReadingsArriveInOrder) {
    const LateBrokerCase& c = GetParam();
    TestBroker broker(dir, anonymous + persistentIn(dir));
    // The subscriber's session comes first, so that the broker keeps whatever comes for it.
    ASSERT_TRUE(broker.start());
    {
        TestSubscriber session(broker.port(), readingsTopic, {"late-subscriber", false, ""});
        ASSERT_TRUE(session.waitUntilSubscribed());
    }
    broker.stop();

    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, "MQTT: cannot connect to " + brokerAt(broker.port()) + ": Connection refused; retrying"));
    publishRun(0, c.readings);
    std::this_thread::sleep_for(milliseconds(1500));  // the first retry fails too
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));

    TestSubscriber subscriber(broker.port(), readingsTopic, {"late-subscriber", false, ""});
    expectSameRun(subscriber.waitForDistinctPayloads(readingsTopic, c.readings - c.dropped),
                  expectedRun(c.dropped, c.readings));

    // The dropped ones are the oldest, and their "seq" is missing.
    const std::vector<std::string> said = lines.snapshot();
    EXPECT_EQ(countLinesWith(said, "retrying"), 1u);
    EXPECT_EQ(countLinesWith(said, "dropped"), c.dropped > 0 ? 1u : 0u);
    if (c.dropped > 0) {
        EXPECT_EQ(countLinesWith(said, "MQTT: " + std::to_string(c.dropped) +
                                           " readings dropped: more than 10000 were waiting to be sent while the broker was not connected"),
                  1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Queue, LateBrokerTest,
                         testing::Values(LateBrokerCase{"AFew", 5, 0}, LateBrokerCase{"PastTheBound", 10025, 25}));

TEST_F(PublisherTest, PublishingResumesInOrderAfterTheBrokerRestarts) {
    TestBroker broker(dir, anonymous + persistentIn(dir));
    ASSERT_TRUE(broker.start());
    TestSubscriber subscriber(broker.port(), readingsTopic, {"restart-subscriber", false, ""});
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));
    publishRun(0, 3);
    ASSERT_EQ(subscriber.waitForMessages(readingsTopic, 3).size(), 3u);

    // The broker goes while readings are on their way: some are with the library, unacknowledged.
    publishRun(3, 503);
    broker.stop();
    ASSERT_TRUE(waitForLineWith(lines, "MQTT: connection lost: the broker closed the connection; retrying"));
    publishRun(503, 508);
    ASSERT_TRUE(broker.start());
    const auto connectedTwice = [&](const auto& all) {
        return countLinesWith({all.begin(), all.end()}, connectedLine(broker.port())) == 2;
    };
    ASSERT_TRUE(connectedTwice(lines.waitUntil(connectedTwice)));

    expectSameRun(subscriber.waitForDistinctPayloads(readingsTopic, 508), expectedRun(0, 508));
    // A clean end after a reconnect that lost nothing says nothing was lost.
    publisher.stop();
    const std::vector<std::string> said = lines.snapshot();
    EXPECT_EQ(countLinesWith(said, "retrying"), 1u) << testing::PrintToString(said);
    EXPECT_EQ(countLinesWith(said, "dropped"), 0u) << testing::PrintToString(said);
    EXPECT_EQ(countLinesWith(said, "not delivered"), 0u) << testing::PrintToString(said);
}

struct Scheme {
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const Scheme& c) { return out << c.name; }

class BrokerAwayTest : public PublisherTest, public testing::WithParamInterface<Scheme> {};

TEST_P(BrokerAwayTest, StopSaysWhatWasNotDelivered) {
    const int port = freeLoopbackPort();
    const std::string lost = "MQTT: cannot connect to " + brokerAt(port) + ": Connection refused; retrying";
    ASSERT_TRUE(start(url(port, GetParam().name)));
    ASSERT_TRUE(waitForLineWith(lines, lost)) << testing::PrintToString(lines.snapshot());
    publishRun(0, 3);
    publisher.stop();
    EXPECT_FALSE(publisher.isPublishing());
    publisher.publish(valuesOf(3), timeOf(3));  // after the end: ignored
    EXPECT_EQ(lines.snapshot(),
              (std::vector<std::string>{lost, "MQTT: 3 readings were not delivered: no connection (Connection refused)"}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, BrokerAwayTest, testing::Values(Scheme{"mqtt"}, Scheme{"mqtts"}));

class SilentBrokerTest : public PublisherTest, public testing::WithParamInterface<Scheme> {};

// A broker that takes the connection and never answers: the connect is given up after 5 s
// (not the 10 s keep-alive), said as such, its connection closed, and retried.
TEST_P(SilentBrokerTest, ConnectIsGivenUpAndSaidSo) {
    SilentListener listener;
    const std::string silent = "MQTT: " + brokerAt(listener.port()) + " did not answer within 5 s; retrying";
    ASSERT_TRUE(start(url(listener.port(), GetParam().name)));
    publishRun(0, 2);
    ASSERT_TRUE(waitForLineWith(lines, silent)) << testing::PrintToString(lines.snapshot());
    const auto connectsClosed = [&] { return listener.connectionsTaken() >= 2 && listener.connectionsOpen() <= 1; };
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!connectsClosed() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(connectsClosed()) << listener.connectionsTaken() << " taken, " << listener.connectionsOpen() << " open";
    publisher.stop();
    EXPECT_EQ(lines.snapshot(), (std::vector<std::string>{silent, "MQTT: 2 readings were not delivered: no connection "
                                                                  "(the broker did not answer within 5 s)"}));
}

// A stop while a connect waits for its answer ends at once, with nothing to wait for.
TEST_P(SilentBrokerTest, StopDuringTheConnectEndsIt) {
    SilentListener listener;
    ASSERT_TRUE(start(url(listener.port(), GetParam().name)));
    publishRun(0, 1);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (listener.connectionsTaken() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(10));
    publisher.stop();
    EXPECT_EQ(lines.snapshot(),
              (std::vector<std::string>{"MQTT: 1 reading was not delivered: not connected to " + brokerAt(listener.port()) +
                                        " yet"}));
    EXPECT_EQ(listener.connectionsOpen(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SilentBrokerTest, testing::Values(Scheme{"mqtt"}, Scheme{"mqtts"}));

}  // namespace
