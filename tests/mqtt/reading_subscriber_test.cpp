// The subscriber (--subscribe URL) against Debian's mosquitto on loopback, fed by the real
// publisher: its network thread hands the logger's status and readings to the owner's thread
// in order and wakes it, keeps the newest readings when the owner falls behind, and comes back
// by itself after the broker restarts. Run under ThreadSanitizer by scripts/test-tsan.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "publisher_fixture.hpp"
#include "mqtt/reading_subscriber.hpp"

namespace {

using Kind = SubscriberNews::Kind;

class ReadingSubscriberTest : public PublisherTest {
protected:
    static constexpr std::size_t payloadLimit = 1024;

    void startSubscriber(int port) {
        subscriber.setWake([this] { wakes.push(++wakeCount); });
        PublishOptions options;
        options.url = url(port);
        std::string problem;
        ASSERT_TRUE(startSubscribing(subscriber, options, problem)) << problem;
    }

    // Drains the subscriber on this thread, as the frame loop does when woken, until done
    // holds for everything taken so far or the patience runs out.
    template <typename Done>
    bool takeUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t dropped = 0;
            for (SubscriberNews& item : subscriber.news(dropped)) taken.push_back(std::move(item));
            droppedCount += dropped;
            if (done()) return true;
            const int seen = wakeCount;
            wakes.waitUntil([seen](const auto& all) { return !all.empty() && all.back() > seen; },
                            std::chrono::seconds(1));
        }
        return false;
    }

    std::vector<std::string> texts(Kind kind) const {
        std::vector<std::string> found;
        for (const SubscriberNews& item : taken)
            if (item.kind == kind) found.push_back(item.text);
        return found;
    }

    std::size_t count(Kind kind) const { return texts(kind).size(); }

    // The wake's targets outlive the subscriber, whose thread calls it.
    WaitQueue<int> wakes;
    std::atomic<int> wakeCount{0};
    std::unique_ptr<TestBroker> broker;
    ReadingSubscriber subscriber{payloadLimit, 10000};
    std::vector<SubscriberNews> taken;
    std::size_t droppedCount = 0;
};

TEST_F(ReadingSubscriberTest, HandsOnTheLoggersStatusAndReadingsInOrder) {
    broker = std::make_unique<TestBroker>(dir, anonymous);
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(start(url(broker->port())));
    ASSERT_NO_FATAL_FAILURE(startSubscriber(broker->port()));
    ASSERT_TRUE(takeUntil([&] { return count(Kind::LoggerStatus) == 1; })) << "no status";
    EXPECT_EQ(texts(Kind::Connected), std::vector<std::string>{"127.0.0.1:" + std::to_string(broker->port())});
    EXPECT_EQ(texts(Kind::LoggerStatus), std::vector<std::string>{"online"});

    publishRun(0, 300);
    ASSERT_TRUE(takeUntil([&] { return count(Kind::Reading) >= 300; })) << count(Kind::Reading) << " readings";
    expectSameRun(texts(Kind::Reading), expectedRun(0, 300));
    EXPECT_EQ(droppedCount, 0u);

    publisher.stop();  // its clean end says "offline"
    ASSERT_TRUE(takeUntil([&] { return count(Kind::LoggerStatus) == 2; }));
    EXPECT_EQ(texts(Kind::LoggerStatus).back(), "offline");
    subscriber.stop();
}

TEST_F(ReadingSubscriberTest, AnOwnerThatFallsBehindGetsTheNewestReadings) {
    broker = std::make_unique<TestBroker>(dir, anonymous);
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(start(url(broker->port())));
    ReadingSubscriber small(payloadLimit, 5);
    std::atomic<int> posted{0};
    small.setWake([&posted] { ++posted; });
    PublishOptions options;
    options.url = url(broker->port());
    std::string problem;
    ASSERT_TRUE(startSubscribing(small, options, problem)) << problem;
    std::size_t dropped = 0;
    std::vector<SubscriberNews> first;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (first.size() < 2 && std::chrono::steady_clock::now() < deadline) {  // connected, then "online"
        for (SubscriberNews& item : small.news(dropped)) first.push_back(std::move(item));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(first.size(), 2u);
    const int before = posted;
    publishRun(0, 50);
    while (posted < before + 50 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(posted, before + 50);
    const std::vector<SubscriberNews> kept = small.news(dropped);
    EXPECT_EQ(dropped, 45u);
    std::vector<std::string> payloads;
    for (const SubscriberNews& item : kept) payloads.push_back(item.text);
    expectSameRun(payloads, expectedRun(45, 50));
    small.stop();
}

TEST_F(ReadingSubscriberTest, ComesBackAfterTheBrokerRestarts) {
    broker = std::make_unique<TestBroker>(dir, anonymous);
    ASSERT_TRUE(broker->start());
    ASSERT_NO_FATAL_FAILURE(startSubscriber(broker->port()));
    ASSERT_TRUE(takeUntil([&] { return count(Kind::Connected) == 1; }));
    broker->stop();
    ASSERT_TRUE(takeUntil([&] { return count(Kind::Away) >= 1; }));
    EXPECT_EQ(texts(Kind::Away).front().rfind("connection lost: ", 0), 0u) << texts(Kind::Away).front();
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(takeUntil([&] { return count(Kind::Connected) == 2; })) << "not connected again";
    // Subscribed again at the new connect: a logger's readings come.
    ASSERT_TRUE(start(url(broker->port())));
    ASSERT_TRUE(takeUntil([&] { return count(Kind::LoggerStatus) >= 1; }));
    publishRun(0, 3);
    ASSERT_TRUE(takeUntil([&] { return count(Kind::Reading) >= 3; }));
    expectSameRun(texts(Kind::Reading), expectedRun(0, 3));
    subscriber.stop();
}

}  // namespace
