// A small queue that hands items from one thread to another: the only thing two threads of
// this program share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class HandoverQueue {
public:
    void push(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            items.push_back(std::move(item));
        }
        ready.notify_one();
    }

    // The oldest item, or nothing when none waits.
    std::optional<T> tryPop() {
        std::lock_guard<std::mutex> lock(mutex);
        return takeFront();
    }

    // The oldest item, waiting up to timeout for one to come.
    template <typename Rep, typename Period>
    std::optional<T> popWithin(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait_for(lock, timeout, [this] { return !items.empty(); });
        return takeFront();
    }

private:
    std::optional<T> takeFront() {
        if (items.empty()) return std::nullopt;
        std::optional<T> item(std::move(items.front()));
        items.pop_front();
        return item;
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
};
