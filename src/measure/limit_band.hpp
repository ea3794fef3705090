// The limits of --limit C1=-1.5:2.0: a band for a channel, with either end open, and where a
// value lies against it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/complete_reading.hpp"

// A band in hundredths; an end that is not there is open. A value equal to an end is within.
struct LimitBand {
    std::optional<std::int32_t> low;
    std::optional<std::int32_t> high;
};

enum class BandPlace { within, above, below };

BandPlace placeIn(const LimitBand& band, std::int32_t hundredths);

// "-1.50..2.00"; an open end is left out: "..5.00", "0.00..".
std::string bandText(const LimitBand& band);

// The band of each channel, C1 to C4; none: the channel has no limits.
using ChannelLimits = std::array<std::optional<LimitBand>, channelCount>;

struct LimitsParse {
    ChannelLimits limits;
    std::string problem;  // why a value was refused; empty when all were taken
};

// Takes the values of --limit, each "C1=LOW:HIGH" with C1 to C4 and LOW, HIGH numbers of at
// most two decimals (a reading is in hundredths, so a third decimal could never be met),
// either of them empty. Refuses a value of another form, both ends empty, LOW above HIGH and
// a channel given twice.
LimitsParse parseLimits(const std::vector<std::string>& texts);
