// Turns the bytes of one read from the instrument into channel values in hundredths.
#pragma once

#include <cstdint>
#include <vector>

#include "console_flood_limit.hpp"
#include "port_types.hpp"

// True when the read brought no bytes (an empty list or a count of 0 or less).
bool holdsNoBytes(const ReadResult& read);

// One value per line of the read that ends in a line feed: the number after the line's first
// two bytes, times 100 and truncated toward zero. A read without bytes gives four values of -1.
// A line of 3 bytes or more without a usable number prints an error line to standard output
// (its bytes made safe for the terminal, at a bounded rate) and adds no value.
std::vector<std::int32_t> decodeChannelValues(const ReadResult& read);

// The rate limit of the decoder's error lines, shared by all reads of the run.
ConsoleFloodLimit& unreadableLineReports();
