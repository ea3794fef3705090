/*
 * Passes points from add() to the courier's take() through a bounded deque, with all changing
 * state under one mutex. courierWake ends the courier's sleep, and roomMade releases callers of
 * waitForRoom() once points are taken, the database goes away or a stop is requested.
 */
#include "outlets/point_queue.hpp"

#include <algorithm>
#include <limits>
#include <utility>

// A limit of 0 becomes 1, so add() never pops from an empty deque.
PointQueue::PointQueue(std::size_t pointLimit) : limit(pointLimit > 0 ? pointLimit : 1) {}

void PointQueue::add(std::string point) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (points.size() >= limit) {
            points.pop_front();
            ++(away ? droppedWhileAway : droppedBehind);
        }
        points.push_back(std::move(point));
        // fullBatch is 0 unless a take() waits, so other adds notify nobody. The smaller of the
        // two counts matters because the queue never grows past limit: with a batch of 500 and a
        // limit of 100, the 100th point wakes.
        wake = fullBatch > 0 && points.size() >= std::min(fullBatch, limit);
    }
    if (wake) courierWake.notify_one();
}

void PointQueue::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    courierWake.notify_all();
    roomMade.notify_all();
}

std::size_t PointQueue::roomLocked() const {
    if (away || stopRequested) return std::numeric_limits<std::size_t>::max();
    return points.size() < limit ? limit - points.size() : 0;
}

std::size_t PointQueue::room() {
    std::lock_guard<std::mutex> lock(mutex);
    return roomLocked();
}

std::size_t PointQueue::waitForRoom(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex);
    roomMade.wait_for(lock, longest, [&] { return roomLocked() > 0; });
    return roomLocked();
}

void PointQueue::setAway(bool nowAway) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        away = nowAway;
    }
    if (nowAway) roomMade.notify_all();
}

void PointQueue::wakeCourier() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Kept as a flag, so a wake that comes before take() sleeps is not lost; take() clears it.
        woken = true;
    }
    courierWake.notify_all();
}

PointQueue::Taken PointQueue::take(std::size_t maxPoints, std::chrono::steady_clock::time_point deadline,
                                   std::size_t wakeAt) {
    Taken taken;
    {
        std::unique_lock<std::mutex> lock(mutex);
        fullBatch = wakeAt > 0 ? wakeAt : maxPoints;
        const auto full = [&] { return maxPoints > 0 && points.size() >= std::min(maxPoints, limit); };
        const auto enough = [&] { return wakeAt > 0 ? points.size() >= wakeAt : full(); };
        courierWake.wait_until(lock, deadline, [&] { return stopRequested || woken || enough(); });
        fullBatch = 0;
        woken = false;
        // Judged before the loop below removes the points it counts.
        taken.full = full();
        while (taken.points.size() < maxPoints && !points.empty()) {
            taken.points.push_back(std::move(points.front()));
            points.pop_front();
        }
        // Reading and zeroing under the same lock reports each dropped point exactly once.
        taken.droppedWhileAway = std::exchange(droppedWhileAway, 0);
        taken.droppedBehind = std::exchange(droppedBehind, 0);
        taken.stopRequested = stopRequested;
    }
    if (!taken.points.empty()) roomMade.notify_all();
    return taken;
}
