// Where a source without a port (a replay, a subscription) hands what it takes, so that the
// outlets and the measures take it as they take a port's: every reading to the outlets, each
// reading as a read of its own to the measures, and the link's opening and closing as a
// port's. Called on the frame loop's thread; each must return at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "read_watcher.hpp"
#include "reading_taker.hpp"

struct PortlessOutputs {
    std::string linkName;  // the port's name for the outlets and the statistics lines
    ReadingTaker taker;    // the outlets
    ReadWatcher watcher;   // the measures: the statistics and the limits
    // The link opened (linkName) or closed (empty): the outlets' port, and at the close the
    // connection's statistics lines.
    std::function<void(const std::string& linkName)> linkChanged;
    // How many readings the outlets take now without dropping one, after waiting up to
    // longest; a source that can wait (a replay) asks first. Empty: no bound.
    std::function<std::size_t(std::chrono::milliseconds longest)> room;
};
