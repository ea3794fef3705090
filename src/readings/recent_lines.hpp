// The last lines the instrument sent, as it sent them, each with its local time of arrival and
// whether it could not be read: what the glass's lines view shows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "readings/line_joiner.hpp"
#include "serial/port_types.hpp"

struct ArrivedLine {
    std::string time;  // "HH:MM:SS.mmm", local
    std::string text;  // the line's bytes without "\r\n", made safe as the console shows them
    bool unreadable = false;  // a channel's line without a number, or a line cut for its length
};

class RecentLines {
public:
    explicit RecentLines(std::size_t kept) : kept(kept) {}

    // Joins the read's bytes into lines as the readings do, on a joiner of its own.
    void take(const ReadResult& read, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    void clear();

    const std::deque<ArrivedLine>& lines() const { return keptLines; }
    std::uint64_t version() const { return changes; }

private:
    std::size_t kept;
    LineJoiner joiner;
    std::deque<ArrivedLine> keptLines;
    std::uint64_t changes = 0;
};
