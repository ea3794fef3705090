// Each channel's place against its limit band as its values come: out at once beyond an end,
// back within only once inside by the dead band. The limit lines and the glass's HI/LO each
// keep one, so that both say the same of the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "measure/limit_band.hpp"

inline bool sameBand(const std::optional<LimitBand>& a, const std::optional<LimitBand>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->low == b->low && a->high == b->high && a->deadBand == b->deadBand;
}

class LimitPlaces {
public:
    explicit LimitPlaces(const ChannelLimits& limits = {}) : bands(limits) {}

    // The channel's place after the value; within for a channel without a band.
    BandPlace take(std::size_t channel, std::int32_t hundredths);
    BandPlace of(std::size_t channel) const { return channel < channelCount ? places[channel] : BandPlace::within; }
    // Every channel within again (a new connect).
    void clear() { places.fill(BandPlace::within); }

    const ChannelLimits& limits() const { return bands; }
    // New bands, from the setup view: a channel whose band changed starts within again.
    void setLimits(const ChannelLimits& limits) {
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            if (!sameBand(bands[channel], limits[channel])) places[channel] = BandPlace::within;
        bands = limits;
    }

private:
    ChannelLimits bands;
    std::array<BandPlace, channelCount> places{};
};
