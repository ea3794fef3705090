// The statistics as the console prints them when a port closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ChannelStatistics;

// Hundredths as units with two decimals ("-1.02", "2.10", "-0.05"), thousandths with three
// ("0.503", "-0.012").
std::string hundredthsText(std::int64_t hundredths);
std::string thousandthsText(std::int64_t thousandths);

// "Statistics ttyUSB0 C1: n 1203, min -1.02, max 2.10, avg 0.503, sd 0.577, pp 3.12 V" for
// channel index 0, without a line end; empty for a channel without a value.
std::string statisticsLine(const std::string& portName, std::size_t channel, const ChannelStatistics& statistics);
