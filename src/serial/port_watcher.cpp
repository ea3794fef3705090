#include "serial/port_watcher.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "serial/port_listing.hpp"
#include "serial/thread_name.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// How long an inactive watcher sleeps between looks at its commands; any command wakes it.
constexpr std::chrono::hours idleWait{1};

}  // namespace

PortWatcher::PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period)
    : thread(watch, std::move(locations), period, std::ref(commands), std::ref(lists)) {}

PortWatcher::~PortWatcher() {
    commands.push(Command::stop);
    thread.join();
}

void PortWatcher::setActive(bool wanted) {
    if (wanted == active) return;
    active = wanted;
    commands.push(wanted ? Command::activate : Command::deactivate);
}

std::vector<PortList> PortWatcher::takeLists() { return lists.takeAll(); }

// The watcher's thread: everything it touches besides the two queues is its own.
void PortWatcher::watch(serial_io::PortLocations locations, std::chrono::milliseconds period,
                        HandOverQueue<Command>& commands, HandOverQueue<PortList>& lists) {
    nameThisThread("tqr350-ports");
    bool reading = false;
    Clock::time_point nextRead{};
    for (;;) {
        const auto wait = reading ? std::chrono::ceil<std::chrono::milliseconds>(
                                        std::max(Clock::duration::zero(), nextRead - Clock::now()))
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(idleWait);
        if (const auto command = commands.takeWithin(wait)) {
            if (*command == Command::stop) return;
            const bool activated = *command == Command::activate && !reading;
            reading = *command == Command::activate;
            if (activated) nextRead = Clock::now();  // a port just closed: look at once
            continue;
        }
        if (!reading) continue;
        if (auto found = discoverPortList(locations)) lists.push(std::move(*found));
        nextRead = Clock::now() + period;
    }
}
