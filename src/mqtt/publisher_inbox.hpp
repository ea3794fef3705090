// The one way into the publisher's courier thread: readings from the caller's thread, and the
// network thread's news (connected, lost, acknowledged). The readings wait here, in order,
// until the courier can hand them to the MQTT library; past the limit the oldest are dropped
// and counted, by why (the broker away, or slower than the readings came). A source that can
// wait (a replay) waits for room instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "mqtt/publisher_gauges.hpp"

struct CourierEvent {
    enum class Kind {
        Connected,     // code: the broker's connect answer (0: accepted)
        Disconnected,  // code: the library's reason (0: asked for); systemError: errno then
        NetworkEnded,  // the network thread's last word, or a connect that failed at once;
                       // code: the library's result; systemError: errno then
        Delivered,     // code: the message id the broker acknowledged
        LibraryError,  // text: an error line the library logged (TLS details)
        Stop,          // the owner asks for a clean end
        Alarm,         // text: a limit change's JSON for PREFIX/alarms
    };
    Kind kind = Kind::Stop;
    int code = 0;
    int systemError = 0;
    std::string text;
};

class PublisherInbox {
public:
    // gauges: kept up to date with the readings waiting and dropped; may be null.
    explicit PublisherInbox(std::size_t readingLimit, PublisherGauges* gauges = nullptr);

    // Any thread. A reading past the limit pushes the oldest one out.
    void addReading(std::string payload);
    void addEvent(CourierEvent event);

    // How many readings addReading() takes now without pushing one out; no bound while the
    // broker is away (nothing would come of waiting). waitForRoom waits up to longest for some.
    std::size_t room();
    std::size_t waitForRoom(std::chrono::milliseconds longest);

    // The courier: the link's state, for the room and the reason of a drop.
    void setLink(bool online, bool away);

    struct Batch {
        std::vector<CourierEvent> events;
        std::vector<std::string> readings;  // oldest first
        std::size_t droppedWhileAway = 0;   // readings dropped since the last take, not connected
        std::size_t droppedBehind = 0;      // and while connected: the broker slower than they came
        std::size_t readingsLeft = 0;       // readings still waiting after this take
    };

    // The courier only. Waits until an event is waiting, or a reading while maxReadings > 0,
    // or until the deadline. Takes every waiting event; only when there is none, up to
    // maxReadings readings.
    Batch take(std::size_t maxReadings, std::chrono::steady_clock::time_point deadline);

private:
    const std::size_t limit;
    PublisherGauges* const gauges;
    std::mutex mutex;
    std::size_t roomLocked() const;

    std::condition_variable arrived;
    std::condition_variable roomMade;
    std::deque<CourierEvent> events;
    std::deque<std::string> readings;
    std::size_t droppedWhileAway = 0;
    std::size_t droppedBehind = 0;
    bool online = false;
    bool away = false;
    bool readingsWanted = false;  // the courier waits and would take readings
};
