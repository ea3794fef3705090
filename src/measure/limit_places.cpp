/*
 * Steps a channel's remembered place with each value, leaving channels without a band untouched.
 */
#include "measure/limit_places.hpp"

BandPlace LimitPlaces::take(std::size_t channel, std::int32_t hundredths) {
    if (channel >= channelCount || !bands[channel]) return BandPlace::within;
    places[channel] = nextPlace(*bands[channel], places[channel], hundredths);
    return places[channel];
}
