// Follows the serial port list on a thread of its own, so that the thread that owns the
// watcher (the panel's frame loop, the logger's loop) never waits for the platform's listing.
// Where the system tells of ports coming and going (PortMonitor), the list is read at those
// events only; elsewhere it is re-read every period, as a fallback.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "serial/hand_over_queue.hpp"
#include "serial/port_monitor.hpp"
#include "serial/port_types.hpp"
#include "serial/serial_port_io.hpp"

class PortWatcher {
public:
    static constexpr std::chrono::milliseconds defaultPeriod{1000};

    // Starts the watcher's thread, inactive: nothing is read until setActive(true). wake, when
    // given, is called from that thread whenever a list is handed over, so that an owner who
    // sleeps learns of it. The monitor is the platform's (none: the timer alone).
    explicit PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period = defaultPeriod,
                         std::function<void()> wake = {});
    PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period, std::function<void()> wake,
                std::unique_ptr<PortMonitor> monitor);
    // Stops the thread; a listing under way is finished first.
    ~PortWatcher();

    PortWatcher(const PortWatcher&) = delete;
    PortWatcher& operator=(const PortWatcher&) = delete;

    // While active (no port is open, or one is waited for), the ports are listed at once,
    // then at each event of the monitor, or every period without one. A list is handed over
    // when it differs from the last one, or, while retrying (a port listed but not opened yet
    // is waited for), every period whatever it is, so that the owner tries the port again.
    // Inactive, nothing is read. Cheap to call in every frame.
    void setActive(bool active, bool retrying = false);

    // The lists handed over and not taken yet (without the stand-in entry), oldest first;
    // empty when none waits. A listing that failed gives no list.
    std::vector<PortList> takeLists();

private:
    enum class Command { activate, activateRetrying, deactivate, stop };

    void push(Command command);
    static void watch(serial_io::PortLocations locations, std::chrono::milliseconds period,
                      std::function<void()> wake, PortMonitor* monitor, HandOverQueue<Command>& commands,
                      HandOverQueue<PortList>& lists);

    HandOverQueue<Command> commands;  // owner to watcher
    HandOverQueue<PortList> lists;    // watcher to owner
    std::unique_ptr<PortMonitor> monitor;  // waited on by the thread; interrupted by the owner
    bool active = false;              // the state last asked for; the owner's alone
    bool retrying = false;
    std::thread thread;               // last: starts once the queues exist
};
