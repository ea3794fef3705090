// The port-list watcher on a real prepared port tree: it hands over what it reads while it
// is active, nothing while it is not, and stops at once when destroyed. With a monitor (here
// one the test signals, standing in for udev's events) it reads at the monitor's events only.
#include "serial/port_watcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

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

// Whether the condition comes true within a generous wait.
template <typename Condition>
bool eventually(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!condition())
        if (std::chrono::steady_clock::now() > giveUp) return false;
        else std::this_thread::sleep_for(1ms);
    return true;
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

// Stands in for the system's device events: the test says when ports changed.
class SignalledMonitor : public PortMonitor {
public:
    struct Signals {
        std::mutex mutex;
        std::condition_variable signalled;
        int changes = 0;
        bool interrupted = false;
        bool unavailable = false;
        std::atomic<int> waits{0};
    };

    explicit SignalledMonitor(Signals& signals) : signals(signals) {}

    Outcome waitForChange(std::optional<std::chrono::milliseconds> limit) override {
        ++signals.waits;
        std::unique_lock<std::mutex> lock(signals.mutex);
        const auto ready = [this] { return signals.changes > 0 || signals.interrupted || signals.unavailable; };
        if (limit) signals.signalled.wait_for(lock, *limit, ready);
        else signals.signalled.wait(lock, ready);
        signals.interrupted = false;
        if (signals.unavailable) return Outcome::unavailable;
        if (signals.changes == 0) return Outcome::quiet;
        signals.changes = 0;
        return Outcome::changed;
    }

    void interrupt() override {
        {
            const std::lock_guard<std::mutex> lock(signals.mutex);
            signals.interrupted = true;
        }
        signals.signalled.notify_all();
    }

    static void signal(Signals& signals, bool unavailable = false) {
        {
            const std::lock_guard<std::mutex> lock(signals.mutex);
            ++signals.changes;
            signals.unavailable = unavailable;
        }
        signals.signalled.notify_all();
    }

private:
    Signals& signals;
};

// With a monitor, a plugged-in port is listed at its event, though the timer would take an
// hour; an unchanged list is not handed over again, and each list handed over wakes the owner.
TEST(PortWatcher, WithAMonitorHandsOverAtItsEventsOnlyAndWakesTheOwnerForEach) {
    PreparedPort port(false);
    SignalledMonitor::Signals signals;
    std::atomic<int> wakes{0};
    PortWatcher watcher(port.locations(), std::chrono::hours(1), [&wakes] { ++wakes; },
                        std::make_unique<SignalledMonitor>(signals));
    watcher.setActive(true);
    ASSERT_TRUE(waitForList(watcher, [](const PortList& list) { return list.empty(); })) << "no list at activation";
    ASSERT_TRUE(eventually([&] { return wakes.load() == 1; })) << "the list woke nobody";

    // An event that changed nothing: taken once the watcher waits again, with no list.
    const int waitsBefore = signals.waits.load();
    SignalledMonitor::signal(signals);
    ASSERT_TRUE(eventually([&] { return signals.waits.load() > waitsBefore; }));
    EXPECT_TRUE(watcher.takeLists().empty()) << "an unchanged list was handed over";

    port.plugIn();
    SignalledMonitor::signal(signals);
    ASSERT_TRUE(waitForList(watcher, listsUsb0)) << "the port plugged in was not listed at the event";
    EXPECT_TRUE(eventually([&] { return wakes.load() == 2; })) << wakes.load() << " wakes";

    port.unplug();
    port.unlist();
    SignalledMonitor::signal(signals);
    EXPECT_TRUE(waitForList(watcher, [](const PortList& list) { return list.empty(); }));
}

// A monitor that fails later leaves the watcher to its timer, which then lists as before.
TEST(PortWatcher, AMonitorThatFailsLeavesTheTimerToFollowThePorts) {
    PreparedPort port(false);
    SignalledMonitor::Signals signals;
    PortWatcher watcher(port.locations(), quickly, {}, std::make_unique<SignalledMonitor>(signals));
    watcher.setActive(true);
    ASSERT_TRUE(waitForList(watcher, [](const PortList& list) { return list.empty(); }));
    SignalledMonitor::signal(signals, true);
    port.plugIn();  // no event comes for this one
    EXPECT_TRUE(waitForList(watcher, listsUsb0)) << "the timer did not take over";
}

// Retrying (a port listed but not opened yet is waited for), the same list is handed over at
// each period so that the owner tries again; with a monitor too, which sends no event for it.
TEST(PortWatcher, WhileRetryingHandsOverEveryPeriodEvenTheSameList) {
    PreparedPort port;
    SignalledMonitor::Signals signals;
    PortWatcher watcher(port.locations(), quickly, {}, std::make_unique<SignalledMonitor>(signals));
    watcher.setActive(true, true);
    int seen = 0;
    EXPECT_TRUE(waitForList(watcher, [&seen](const PortList& list) { return listsUsb0(list) && ++seen == 3; }));
}

}  // namespace
