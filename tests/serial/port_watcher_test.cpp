// The port-list watcher on a real prepared port tree: it hands over what it reads while it
// is active, nothing while it is not, and stops at once when destroyed.
#include "serial/port_watcher.hpp"

#include <gtest/gtest.h>

#include "prepared_port.hpp"
#include "serial_test_support.hpp"

namespace {

using namespace serial_test;
using namespace std::chrono_literals;

constexpr auto quickly = 20ms;  // the re-read period in these tests

// Takes lists until one satisfies the condition; gives up after a generous wait.
template <typename Condition>
bool waitForList(PortWatcher& watcher, Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < giveUp) {
        for (const PortList& list : watcher.takeLists())
            if (condition(list)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool listsUsb0(const PortList& list) {
    return list == PortList{{"ttyUSB0", "TQR350 simulator (ttyUSB0)"}};
}

TEST(PortWatcher, HandsOverThePortsPluggedInAndOutWhileActive) {
    PreparedPort port(false);
    PortWatcher watcher(port.locations(), quickly);
    watcher.setActive(true);
    ASSERT_TRUE(waitForList(watcher, [](const PortList& list) { return list.empty(); }));

    port.plugIn();
    ASSERT_TRUE(waitForList(watcher, listsUsb0)) << "the port plugged in was never listed";

    port.unplug();
    port.unlist();
    EXPECT_TRUE(waitForList(watcher, [](const PortList& list) { return list.empty(); }))
        << "the port unplugged stayed listed";
}

TEST(PortWatcher, ReadsNothingWhileInactive) {
    PreparedPort port;
    PortWatcher watcher(port.locations(), quickly);
    std::this_thread::sleep_for(10 * quickly);
    EXPECT_TRUE(watcher.takeLists().empty()) << "read before it was activated";

    watcher.setActive(true);
    ASSERT_TRUE(waitForList(watcher, listsUsb0));
    watcher.takeLists();
    watcher.setActive(false);
    // A read under way when the deactivation came may still hand over its list; no other.
    std::this_thread::sleep_for(20 * quickly);
    EXPECT_LE(watcher.takeLists().size(), 1u) << "read while inactive";
}

TEST(PortWatcher, AnActiveWatcherWithALongPeriodStopsWithoutWaitingForIt) {
    PreparedPort port;
    auto watcher = std::make_unique<PortWatcher>(port.locations(), std::chrono::hours(1));
    watcher->setActive(true);
    ASSERT_TRUE(waitForList(*watcher, listsUsb0)) << "an activated watcher reads at once";
    watcher.reset();  // would hang the test for an hour if the stop did not wake the thread
}

TEST(PortWatcher, AnUnreadablePortTreeGivesNoList) {
    ScratchDir empty;  // no class/tty folder: the listing fails
    PortWatcher watcher({(empty.path / "sys").string(), (empty.path / "dev").string()}, quickly);
    watcher.setActive(true);
    std::this_thread::sleep_for(10 * quickly);
    EXPECT_TRUE(watcher.takeLists().empty());
}

}  // namespace
