// Watches each channel's values against its band and says on the console when one leaves it
// and when it returns: "C1 above 2.00 V: 2.13 V", "C1 below -1.50 V: -1.62 V",
// "C1 back within -1.50..2.00 V", held to the console's flood limit. A channel comes back only
// once inside its band by the dead band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <ostream>
#include <utility>

#include "text/console_flood_limit.hpp"
#include "measure/limit_band.hpp"
#include "measure/limit_places.hpp"

// A channel that left its band or came back into it, with the value that did it.
struct LimitChange {
    std::size_t channel;  // 0 is C1
    BandPlace place;
    std::int32_t hundredths;
    LimitBand band;
};

const char* placeName(BandPlace place);  // "above", "below", "within"

class LimitWatch {
public:
    using Listener = std::function<void(const LimitChange&)>;

    explicit LimitWatch(const ChannelLimits& limits, std::ostream& console = std::cout,
                        ConsoleFloodLimit::Now now = ConsoleFloodLimit::Clock::now);

    // Places the channel's value against its band, printing a line when the place changed
    // (coming back takes the dead band); every channel starts within. True when the value
    // itself is outside the band, as the statistics count it.
    bool check(std::size_t channel, std::int32_t hundredths);

    // The summary of held-back lines once their second is over; of all of them (the port closed).
    void reportHeldBack() { lines.reportHeldBack(); }
    void reportAllHeldBack() { lines.reportAllHeldBack(); }

    const ChannelLimits& limits() const { return places.limits(); }
    void setLimits(const ChannelLimits& limits) { places.setLimits(limits); }
    // The channel's place as the limit lines last said it.
    BandPlace placeOf(std::size_t channel) const { return places.of(channel); }
    // Told of every change, held-back console lines too (the broker's alarms).
    void setListener(Listener changes) { listener = std::move(changes); }

private:
    Listener listener;
    LimitPlaces places;
    ConsoleFloodLimit lines;
};
