// The hand-over from the thread that reads the port to the database courier: points in order,
// at most a limit of them (past it the oldest are dropped and counted, by why: the database
// away, or slower than the points came), and the owner's stop. A source that can wait (a
// replay) waits for room instead of pushing points out.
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

    std::size_t limitOfPoints() const { return limit; }

    // Any thread; returns at once.
    void add(std::string point);
    void requestStop();

    // How many points add() takes now without pushing one out. No bound while the database
    // is away: nothing would come of waiting, and the newest points are the ones kept.
    std::size_t room();
    // room(), after waiting up to longest for some (or for a stop).
    std::size_t waitForRoom(std::chrono::milliseconds longest);

    // The courier: whether its last write failed (the points dropped meanwhile are counted as
    // dropped while the database was away).
    void setAway(bool away);
    // Any thread: the courier's take() returns now (something besides points is due: a write
    // in flight has ended).
    void wakeCourier();

    struct Taken {
        std::vector<std::string> points;  // oldest first
        std::size_t droppedWhileAway = 0;  // dropped since the last take, the database away
        std::size_t droppedBehind = 0;     // dropped since the last take, the database writing
        bool stopRequested = false;
        bool full = false;  // maxPoints or the limit were waiting: worth writing at once
    };

    // The courier only: sleeps until the deadline, a stop request, or maxPoints (a full batch)
    // or the limit waiting; fewer points do not wake it, so they go out in batches. Then takes
    // up to maxPoints. wakeCourier() ends the sleep too. wakeAt: wake once this many wait instead (a courier that spools every
    // point as it comes); 0: a full batch.
    Taken take(std::size_t maxPoints, std::chrono::steady_clock::time_point deadline, std::size_t wakeAt = 0);

private:
    std::size_t roomLocked() const;

    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable courierWake;
    std::condition_variable roomMade;
    std::deque<std::string> points;
    std::size_t droppedWhileAway = 0;
    std::size_t droppedBehind = 0;
    std::size_t fullBatch = 0;  // the waiting take's maxPoints; 0: no take waits
    bool away = false;
    bool stopRequested = false;
    bool woken = false;
};
