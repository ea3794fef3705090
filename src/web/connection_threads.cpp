/*
 * Starts a detached thread for each job and counts the running ones under the mutex; enqueue
 * blocks while the count is at the limit, unless shutdown has begun.
 */
#include "web/connection_threads.hpp"

#include <thread>
#include <utility>

void ConnectionThreads::enqueue(std::function<void()> job) {
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return running < limit || ending; });
        // Counted before the thread starts, so shutdown() cannot miss one that has yet to run.
        ++running;
    }
    // Detached: shutdown() waits for the count instead of joining.
    std::thread([this, job = std::move(job)] {
        job();
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        changed.notify_all();
    }).detach();
}

void ConnectionThreads::shutdown() {
    std::unique_lock<std::mutex> lock(mutex);
    ending = true;
    changed.notify_all();
    changed.wait(lock, [&] { return running == 0; });
}
