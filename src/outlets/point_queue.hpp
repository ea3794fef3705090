// The hand-over from the thread that reads the port to the database courier: points in order,
// at most a limit of them (past it the oldest are dropped and counted), and the owner's stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class PointQueue {
public:
    explicit PointQueue(std::size_t limit);

    // Any thread; returns at once.
    void add(std::string point);
    void requestStop();

    struct Taken {
        std::vector<std::string> points;  // oldest first
        std::size_t dropped = 0;          // dropped since the last take
        bool stopRequested = false;
    };

    // The courier only: sleeps until the deadline or a stop request (points alone do not wake
    // it, so they go out in batches), then takes up to maxPoints.
    Taken take(std::size_t maxPoints, std::chrono::steady_clock::time_point deadline);

private:
    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable stopping;
    std::deque<std::string> points;
    std::size_t dropped = 0;
    bool stopRequested = false;
};
