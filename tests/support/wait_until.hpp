// The tests' one bounded poll: for a state another thread or process brings about.
#pragma once

#include <chrono>
#include <thread>

// Polls condition until it holds or limit has passed; says whether it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::steady_clock::duration limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
