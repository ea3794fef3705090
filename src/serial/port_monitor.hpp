// The system's own word that serial ports came or went: udev's device events on Linux, the
// device-change messages on Windows. The port watcher waits on it instead of re-reading the
// port list on a timer, where one can be had.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "serial/serial_port_io.hpp"

class PortMonitor {
public:
    enum class Outcome { changed, quiet, unavailable };

    // A monitor of the ports at these locations, or none where the system gives no events for
    // them: a prepared folder in place of /sys and /dev (the demo, the tests), no udev daemon
    // (a container). The caller then re-reads the list on its timer.
    static std::unique_ptr<PortMonitor> open(const serial_io::PortLocations& locations);

    virtual ~PortMonitor() = default;

    // On the watching thread: waits until ports may have changed (changed; the events that came
    // are taken), until interrupt() or the limit, if any, ends it (quiet), or says that events
    // cannot be had after all (unavailable: the caller goes back to its timer).
    virtual Outcome waitForChange(std::optional<std::chrono::milliseconds> limit) = 0;

    // Any thread: ends the wait under way, or else the next one, at once.
    virtual void interrupt() = 0;
};
