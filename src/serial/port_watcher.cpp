/*
 * Runs a loop on its own thread that waits for a command, a monitor event or the timer, reads the
 * port list when one is due and hands it to the owner. Commands go in through one queue and lists
 * come back through another. The owner's active and retrying flags only filter out repeated
 * requests; the loop keeps its own copies, changed by the commands it takes.
 */
#include "serial/port_watcher.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "serial/port_listing.hpp"
#include "serial/thread_name.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// How long an inactive watcher without a monitor sleeps between looks at its commands; any
// command wakes it.
constexpr std::chrono::hours idleWait{1};

}  // namespace

PortWatcher::PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period,
                         std::function<void()> wake)
    : PortWatcher(locations, period, std::move(wake), PortMonitor::open(locations)) {}

// The thread borrows the monitor and both queues, so these must be built before it; std::ref is
// needed because std::thread copies its arguments.
PortWatcher::PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period,
                         std::function<void()> wake, std::unique_ptr<PortMonitor> portMonitor)
    : monitor(std::move(portMonitor)),
      thread(watch, std::move(locations), period, std::move(wake), monitor.get(), std::ref(commands),
             std::ref(lists)) {}

PortWatcher::~PortWatcher() {
    // The join has to finish before the members go, as the loop still uses the queues and the
    // monitor until it takes the stop.
    push(Command::stop);
    thread.join();
}

void PortWatcher::push(Command command) {
    // The command is queued before the interrupt: a thread woken first could find the queue empty
    // and go back to a wait without limit.
    commands.push(command);
    if (monitor) monitor->interrupt();
}

void PortWatcher::setActive(bool wanted, bool wantedRetrying) {
    // Retrying has no meaning while inactive, so it is dropped here and cannot make two inactive
    // requests look different.
    wantedRetrying = wanted && wantedRetrying;
    if (wanted == active && wantedRetrying == retrying) return;
    active = wanted;
    retrying = wantedRetrying;
    push(!wanted ? Command::deactivate : wantedRetrying ? Command::activateRetrying : Command::activate);
}

std::vector<PortList> PortWatcher::takeLists() { return lists.takeAll(); }

// The watcher's thread: everything it touches besides the two queues and the monitor's wait
// is its own.
void PortWatcher::watch(serial_io::PortLocations locations, std::chrono::milliseconds period,
                        std::function<void()> wake, PortMonitor* monitor, HandOverQueue<Command>& commands,
                        HandOverQueue<PortList>& lists) {
    nameThisThread("tqr350-ports");
    bool reading = false;
    bool retrying = false;
    bool handOverNext = false;  // the first list after an activation goes over whatever it is
    std::optional<PortList> lastHandedOver;
    Clock::time_point nextRead{};
    for (;;) {
        // The timer runs while reading without a monitor, or while retrying.
        const bool timed = reading && (monitor == nullptr || retrying);
        // Rounded up, so that 0.4 ms left waits 1 ms; rounding down would give waits of zero and a
        // busy loop until the read is due.
        const auto untilRead = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), nextRead - Clock::now()));
        bool changed = false;
        std::vector<Command> taken;
        if (monitor != nullptr) {
            const PortMonitor::Outcome outcome =
                monitor->waitForChange(timed ? std::optional<std::chrono::milliseconds>(untilRead) : std::nullopt);
            if (outcome == PortMonitor::Outcome::unavailable) {
                monitor = nullptr;  // the timer from here on; the owner's interrupts stay harmless
                nextRead = Clock::now();
            }
            changed = outcome == PortMonitor::Outcome::changed;
            taken = commands.takeAll();
        } else if (auto command = commands.takeWithin(timed ? untilRead : std::chrono::milliseconds(idleWait))) {
            taken.push_back(*command);
            // Everything queued is taken in order before acting, so the last command decides: an
            // activate followed at once by a deactivate reads nothing.
            for (Command later : commands.takeAll()) taken.push_back(later);
        }
        for (const Command command : taken) {
            if (command == Command::stop) return;
            // Switching between plain and retrying while already reading is no activation, so it
            // does not bring the next read forward.
            const bool activated = command != Command::deactivate && !reading;
            reading = command != Command::deactivate;
            retrying = command == Command::activateRetrying;
            if (activated) {
                nextRead = Clock::now();  // a port just closed: look at once
                handOverNext = true;
            }
        }
        // An event that comes while inactive can be dropped, since the next activation reads the
        // list anyway.
        if (!reading) continue;
        const bool timerDue = (timed || handOverNext) && Clock::now() >= nextRead;
        if (!changed && !timerDue) continue;
        // Set before the listing, so its duration counts into the period: a listing of 200 ms in a
        // period of 1000 leaves a wait of about 800.
        nextRead = Clock::now() + period;
        std::optional<PortList> found = discoverPortList(locations);
        // A failed listing leaves lastHandedOver and handOverNext as they were, so the next good
        // list is judged as if this one had not been tried.
        if (!found) continue;
        if (!handOverNext && !retrying && lastHandedOver == found) continue;
        handOverNext = false;
        // The copy for the next comparison must be made before found is moved into the queue.
        lastHandedOver = found;
        lists.push(std::move(*found));
        // Called after the push, so that a woken owner finds the list waiting.
        if (wake) wake();
    }
}
