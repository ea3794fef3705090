// How the trend is looked at, as the user left it: one axis or lanes, clock times or times
// before now, the channels shown. Kept between starts with the panel's other choices.
#pragma once

#include <array>
#include <cstddef>

#include "readings/complete_reading.hpp"

struct TrendLook {
    bool lanes = false;
    bool clockTime = false;
    std::array<bool, channelCount> shown{true, true, true, true};

    bool operator==(const TrendLook& other) const {
        return lanes == other.lanes && clockTime == other.clockTime && shown == other.shown;
    }
    bool operator!=(const TrendLook& other) const { return !(*this == other); }
};
