// Each channel's place against its limit band as its values come: out at once beyond an end,
// back within only once inside by the dead band. The limit lines and the glass's HI/LO each
// keep one, so that both say the same of the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "measure/limit_band.hpp"

class LimitPlaces {
public:
    explicit LimitPlaces(const ChannelLimits& limits = {}) : bands(limits) {}

    // The channel's place after the value; within for a channel without a band.
    BandPlace take(std::size_t channel, std::int32_t hundredths);
    BandPlace of(std::size_t channel) const { return channel < channelCount ? places[channel] : BandPlace::within; }
    // Every channel within again (a new connect).
    void clear() { places.fill(BandPlace::within); }

    const ChannelLimits& limits() const { return bands; }

private:
    ChannelLimits bands;
    std::array<BandPlace, channelCount> places{};
};
