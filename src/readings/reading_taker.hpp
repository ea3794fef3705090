// A taker of every reading the readout shows, beside the recorder: the publisher, handed to
// the panel and the logger by the program without their knowing it. Called on the thread
// that reads the port; must return at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

using ReadingTaker =
    std::function<void(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when)>;
