// One place readings go: the recorder, the MQTT publisher, the metrics, the database. Every
// outlet belongs to the thread that reads the port; take() and portChanged() come from it and
// must return at once (an outlet that talks to the network hands the work to its own thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>

#include "readings/complete_reading.hpp"

struct LimitChange;

class ReadingOutlet {
public:
    virtual ~ReadingOutlet() = default;

    // Every complete reading, in the order they came.
    virtual void take(const CompleteReading& reading) = 0;

    // Every reading a read of the serial port finished, complete or not, after take() had the
    // complete ones: each channel with its value, or none where its line could not be read.
    virtual void channelsRead(const ChannelReadout& /*reading*/) {}

    // A port was opened (its name, as --list shows it) or closed (empty). Readings taken
    // after it are that port's.
    virtual void portChanged(const std::string& /*portName*/) {}

    // The port was lost, or is not there yet at start, and is waited for (by its name).
    virtual void portWaited(const std::string& /*portName*/) {}
    // The wait for portName ended without it opening (the user's disconnect, a connect to
    // another port): the link is closed, as after portChanged("").
    virtual void portWaitEnded(const std::string& /*portName*/) {}

    // A channel left its --limit band or came back into it (limit_watch.hpp).
    virtual void limitChanged(const LimitChange& /*change*/) {}

    // How many readings take() accepts now without dropping one, after waiting up to longest
    // for room. A source that can wait for its outlets (a replay, which has no instrument to
    // keep pace with) asks before it hands readings on; the port never waits.
    virtual std::size_t waitForRoom(std::chrono::milliseconds /*longest*/) {
        return std::numeric_limits<std::size_t>::max();
    }

    // A source that waits for room (a replay): at the end, wait for the delivery of what is
    // still queued as long as it goes on, not only a few seconds.
    virtual void waitForDeliveryAtEnd() {}

    // The end of the run: what is still waiting is sent if it can be, within a few seconds.
    virtual void stop() {}

    // After stop(): whether every reading taken reached its destination (none dropped,
    // refused or left undelivered); the console lines said what did not.
    virtual bool deliveredAll() const { return true; }
};
