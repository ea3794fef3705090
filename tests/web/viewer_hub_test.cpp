/*
 * Checks that a viewer gets the event given to join and then the published ones, that one falling
 * behind is ended, and that closing the hub ends them all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "web/viewer_hub.hpp"

namespace {

ViewerHub::Event event(const std::string& text) { return std::make_shared<const std::string>(text); }

}  // namespace

TEST(ViewerHub, AViewerThatStopsReadingIsDroppedAndTheOthersGetEveryEventInOrder) {
    // The reader empties its queue after each publish and so stays within the limit of 3; the
    // stalled viewer never takes and passes it.
    ViewerHub hub(3);
    auto reader = hub.join(event("state"));
    auto stalled = hub.join(event("state"));
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        hub.publish(event(std::to_string(i)));
        for (const auto& e : reader->take(std::chrono::milliseconds(0))) seen.push_back(*e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"state", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_TRUE(stalled->ended());
    EXPECT_TRUE(stalled->take(std::chrono::milliseconds(0)).empty());
    EXPECT_FALSE(reader->ended());
    EXPECT_EQ(hub.droppedCount(), 1u);
    EXPECT_EQ(hub.viewerCount(), 1u);
}

TEST(ViewerHub, CloseEndsTheViewersWaitAndLaterJoins) {
    ViewerHub hub(4);
    auto viewer = hub.join(event("state"));
    // Takes the joining event, so that the next take has nothing to return and must wait.
    viewer->take(std::chrono::milliseconds(0));
    std::thread closer([&] { hub.close(); });
    // Without the close this would wait the whole hour.
    EXPECT_TRUE(viewer->take(std::chrono::hours(1)).empty());
    closer.join();
    EXPECT_TRUE(viewer->ended());
    EXPECT_TRUE(hub.join(event("state"))->ended());
    // A viewer ended by close does not count as dropped.
    EXPECT_EQ(hub.droppedCount(), 0u);
}
