// Re-reads the serial port list on a thread of its own, so that the thread that owns the
// watcher (the panel's frame loop, the logger's loop) never waits for the platform's listing.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "serial/hand_over_queue.hpp"
#include "serial/port_types.hpp"
#include "serial/serial_port_io.hpp"

class PortWatcher {
public:
    static constexpr std::chrono::milliseconds defaultPeriod{1000};

    // Starts the watcher's thread, inactive: nothing is read until setActive(true).
    explicit PortWatcher(serial_io::PortLocations locations, std::chrono::milliseconds period = defaultPeriod);
    // Stops the thread; a listing under way is finished first.
    ~PortWatcher();

    PortWatcher(const PortWatcher&) = delete;
    PortWatcher& operator=(const PortWatcher&) = delete;

    // While active, the ports are listed at once and then every period (no port is open, or
    // one is waited for); inactive, nothing is read. Cheap to call in every frame.
    void setActive(bool active);

    // The lists read and not taken yet (without the stand-in entry), changed or not, oldest
    // first; empty when none waits. A listing that failed gives no list.
    std::vector<PortList> takeLists();

private:
    enum class Command { activate, deactivate, stop };

    static void watch(serial_io::PortLocations locations, std::chrono::milliseconds period,
                      HandOverQueue<Command>& commands, HandOverQueue<PortList>& lists);

    HandOverQueue<Command> commands;  // owner to watcher
    HandOverQueue<PortList> lists;    // watcher to owner
    bool active = false;              // the state last asked for; the owner's alone
    std::thread thread;               // last: starts once the queues exist
};
