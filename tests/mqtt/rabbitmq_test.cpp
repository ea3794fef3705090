// The publisher against a second broker implementation: RabbitMQ's MQTT plugin, one private
// node on loopback for the whole test program (it takes many seconds to start).
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "broker_fixture.hpp"
#include "publisher_fixture.hpp"

#if !defined(TQR350_RABBITMQ_NODE) || !defined(TQR350_PUBLISH_HELPER)
#error "The build must name the node script and the helper"
#endif

namespace {

// Generous: the node starts in about 20 s on a busy two-core machine.
constexpr std::chrono::seconds nodeStartPatience{180};

// gtest runs SetUp once before the first test and TearDown after the last, so the tests share one
// node. They reach it through the global pointer and read its port and the ready flag.
class RabbitNode : public testing::Environment {
public:
    void SetUp() override {
        const std::vector<std::string> ports{std::to_string(mqttPort), std::to_string(freeLoopbackPort()),
                                             std::to_string(freeLoopbackPort()), std::to_string(freeLoopbackPort())};
        ASSERT_TRUE(runProgram({TQR350_RABBITMQ_NODE, "start", folder(), ports[0], ports[1], ports[2], ports[3]},
                               dir.file("node-script.log")));
        const auto deadline = std::chrono::steady_clock::now() + nodeStartPatience;
        // The script's success does not yet mean that MQTT is served, so the port is tried every
        // 200 ms until it answers or the patience ends.
        while (!acceptsConnections(mqttPort) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The loop ends on success and on the deadline alike; this last try tells which it was.
        ready = acceptsConnections(mqttPort);
        ASSERT_TRUE(ready) << "RabbitMQ did not take MQTT connections within " << nodeStartPatience.count()
                           << " s; its log is in " << folder();
    }

    void TearDown() override { runProgram({TQR350_RABBITMQ_NODE, "stop", folder()}, dir.file("node-script.log")); }

    std::string folder() const { return dir.file("node"); }

    // Destroyed with the environment, thus after TearDown: the node's folder is still there when
    // the stop script needs it.
    TempDir dir;
    const int mqttPort = freeLoopbackPort();
    bool ready = false;
};

RabbitNode* node = nullptr;

class RabbitTest : public PublisherTest {
protected:
    // A fatal failure here makes gtest skip the test's body, so port() can use node without a
    // check of its own.
    void SetUp() override {
        if (!node || !node->ready) GTEST_FAIL() << "no RabbitMQ node";
    }
    int port() const { return node->mqttPort; }
    // Each test its own prefix: the node and its retained messages outlive a test.
    std::string prefix() const { return std::string("rabbit/") + testing::UnitTest::GetInstance()->current_test_info()->name(); }
    std::string rabbitUrl() const { return "mqtt://127.0.0.1:" + std::to_string(port()) + "/" + prefix(); }
};

TEST_F(RabbitTest, ReadingsComeInOrderWithQos1AndTheStatusIsRetained) {
    const std::string readings = prefix() + "/readings";
    const std::string status = prefix() + "/status";
    // Subscribed before the publisher starts, as readings published earlier could be missed.
    TestSubscriber subscriber(port(), readings);
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(rabbitUrl()));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(port()))) << testing::PrintToString(lines.snapshot());
    publishRun(0, 500);
    std::vector<std::string> got;
    for (const Received& message : subscriber.waitForMessages(readings, 500)) {
        // A broker delivers with the lower of the publishing and the subscribing QoS, so 1 here
        // shows that the publisher sent with at least 1.
        EXPECT_EQ(message.qos, 1);
        got.push_back(message.payload);
    }
    expectSameRun(got, expectedRun(0, 500));
    {
        // This client subscribes after "online" was published and gets it because the broker kept
        // it. The retained flag marks such a stored message, as opposed to one passed on live.
        TestSubscriber later(port(), status);
        const std::vector<Received> online = later.waitForMessages(status, 1);
        ASSERT_EQ(online.size(), 1u);
        EXPECT_EQ(online[0].payload, "online");
        EXPECT_TRUE(online[0].retained);
    }
    publisher.stop();
    TestSubscriber later(port(), status);
    const std::vector<Received> offline = later.waitForMessages(status, 1);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].payload, "offline");
    EXPECT_TRUE(offline[0].retained);
    EXPECT_EQ(lines.snapshot(), std::vector<std::string>{connectedLine(port())});
}

TEST_F(RabbitTest, LastWillSaysOfflineWhenThePublisherIsKilled) {
    const std::string status = prefix() + "/status";
    TestSubscriber watcher(port(), status);
    ASSERT_TRUE(watcher.waitUntilSubscribed());
    // The publisher runs in a process of its own, since SIGKILL would end the test program as
    // well.
    const pid_t helper = spawn({TQR350_PUBLISH_HELPER, rabbitUrl()}, dir.file("helper.log"));
    ASSERT_GT(helper, 0);
    // Kept and asserted only after waitpid, so that the helper is killed and reaped even if
    // "online" never came.
    const bool online = watcher.waitForPayload(status, "online");
    // SIGKILL cannot be caught: the helper has no chance to say "offline" itself, so the message
    // must be the will that the broker publishes.
    kill(helper, SIGKILL);
    int ended = 0;
    waitpid(helper, &ended, 0);
    ASSERT_TRUE(online);
    ASSERT_TRUE(watcher.waitForPayload(status, "offline"));
    TestSubscriber later(port(), status);
    const std::vector<Received> retained = later.waitForMessages(status, 1);
    ASSERT_EQ(retained.size(), 1u);
    EXPECT_EQ(retained[0].payload, "offline");
    EXPECT_TRUE(retained[0].retained);
}

}  // namespace

// The program has its own main because the node must be registered before RUN_ALL_TESTS.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    node = new RabbitNode;  // owned by gtest
    testing::AddGlobalTestEnvironment(node);
    return RUN_ALL_TESTS();
}
