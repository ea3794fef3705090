// Hands items from one thread to another: the only state two threads of the program share.
// Each side keeps its own objects; what crosses goes through a queue like this, by value.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename Item>
class HandOverQueue {
public:
    void push(Item item) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            items.push_back(std::move(item));
        }
        arrived.notify_one();
    }

    // Everything queued now, oldest first; empty when nothing is.
    std::vector<Item> takeAll() {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<Item> taken;
        taken.reserve(items.size());
        for (Item& item : items) taken.push_back(std::move(item));
        items.clear();
        return taken;
    }

    // The oldest item, waiting for one as long as it takes.
    Item waitAndTake() {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [this] { return !items.empty(); });
        return popFront();
    }

    // The oldest item, waiting at most span for one.
    std::optional<Item> takeWithin(std::chrono::milliseconds span) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!arrived.wait_for(lock, span, [this] { return !items.empty(); })) return std::nullopt;
        return popFront();
    }

private:
    Item popFront() {
        Item item = std::move(items.front());
        items.pop_front();
        return item;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Item> items;
};
