// A thread for each accepted connection of the web view, up to a bound: an event stream holds
// its connection for as long as the viewer watches, so a fixed pool would be taken by a few
// viewers. Past the bound the listener waits (further clients wait in the system's backlog).
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t limit) : limit(limit) {}

    void enqueue(std::function<void()> job) override;
    // Waits until every connection's thread has ended.
    void shutdown() override;

private:
    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    bool ending = false;
};
