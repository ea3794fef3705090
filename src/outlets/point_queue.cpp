#include "outlets/point_queue.hpp"

#include <utility>

PointQueue::PointQueue(std::size_t pointLimit) : limit(pointLimit > 0 ? pointLimit : 1) {}

void PointQueue::add(std::string point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (points.size() >= limit) {
        points.pop_front();
        ++dropped;
    }
    points.push_back(std::move(point));
}

void PointQueue::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    stopping.notify_all();
}

PointQueue::Taken PointQueue::take(std::size_t maxPoints, std::chrono::steady_clock::time_point deadline) {
    Taken taken;
    std::unique_lock<std::mutex> lock(mutex);
    stopping.wait_until(lock, deadline, [&] { return stopRequested; });
    while (taken.points.size() < maxPoints && !points.empty()) {
        taken.points.push_back(std::move(points.front()));
        points.pop_front();
    }
    taken.dropped = std::exchange(dropped, 0);
    taken.stopRequested = stopRequested;
    return taken;
}
