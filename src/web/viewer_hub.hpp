// The viewers of the live page, each with a bounded queue of events. The thread that reads the
// port publishes each event to every queue and never waits: a viewer whose queue is full has
// stopped reading, and is dropped (its connection ends, the count of dropped viewers grows),
// so a slow viewer never holds up the readings or the other viewers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ViewerHub {
public:
    using Event = std::shared_ptr<const std::string>;

    // One viewer's queue; its connection's thread takes from it.
    class Viewer {
    public:
        // The events queued, waiting up to longest for one; empty after the wait, or when the
        // viewer was dropped or the hub closed (then ended() says so).
        std::vector<Event> take(std::chrono::milliseconds longest);
        bool ended() const;

    private:
        friend class ViewerHub;
        mutable std::mutex mutex;
        std::condition_variable waiting;
        std::deque<Event> queue;
        bool dropped = false;
        bool closed = false;
    };

    explicit ViewerHub(std::size_t queueLimit) : limit(queueLimit) {}

    // A new viewer; first is its first event (what the page shows now).
    std::shared_ptr<Viewer> join(Event first);
    // The viewer's connection ended.
    void leave(const std::shared_ptr<Viewer>& viewer);
    // To every viewer; one whose queue is full is dropped.
    void publish(const Event& event);
    // Every viewer ends (the server stops).
    void close();

    std::size_t viewerCount() const;
    std::uint64_t droppedCount() const;

private:
    const std::size_t limit;
    mutable std::mutex mutex;  // guards viewers and dropped
    std::vector<std::shared_ptr<Viewer>> viewers;
    std::uint64_t dropped = 0;
    bool hubClosed = false;
};
