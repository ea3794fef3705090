// The limits of --limit C1=-1.5:2.0/0.05: a band for a channel, with either end open and a dead
// band, and where a value lies against it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/complete_reading.hpp"

// A band in hundredths; an end that is not there is open. A value equal to an end is within.
// A channel that went out comes back only once its value is inside the end by the dead band,
// so that a value hovering at an end gives one alarm, not one per reading.
struct LimitBand {
    std::optional<std::int32_t> low;
    std::optional<std::int32_t> high;
    std::int32_t deadBand = 0;
};

enum class BandPlace { within, above, below };

// Where the value alone lies: beyond an end, or within.
BandPlace placeIn(const LimitBand& band, std::int32_t hundredths);
// Where a channel that was at `was` is after the value: out at once on a value beyond an end,
// back within only on a value inside that end by the dead band.
BandPlace nextPlace(const LimitBand& band, BandPlace was, std::int32_t hundredths);

// The dead band a band gets when --limit names none: 1 % of its width rounded to hundredths,
// at least 0.01 V (the readings' last digit), at most half the width; 0.01 V for an open band.
std::int32_t defaultDeadBand(const LimitBand& band);

// "-1.50..2.00"; an open end is left out: "..5.00", "0.00..".
std::string bandText(const LimitBand& band);

// The band of each channel, C1 to C4; none: the channel has no limits.
using ChannelLimits = std::array<std::optional<LimitBand>, channelCount>;

struct LimitsParse {
    ChannelLimits limits;
    std::string problem;  // why a value was refused; empty when all were taken
};

// Takes the values of --limit, each "C1=LOW:HIGH" or "C1=LOW:HIGH/DEAD" with C1 to C4 and LOW,
// HIGH, DEAD numbers of at most two decimals (a reading is in hundredths, so a third decimal
// could never be met), LOW or HIGH empty. Refuses a value of another form, both ends empty, LOW
// above HIGH, a dead band below zero or wider than half the band, and a channel given twice.
LimitsParse parseLimits(const std::vector<std::string>& texts);
