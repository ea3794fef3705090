/*
 * Turns a channel's values into console lines and listener calls, but only when its remembered
 * place changes. That place carries the dead band's effect from one value to the next, while the
 * result of check() depends on the current value alone.
 */
#include "measure/limit_watch.hpp"

#include <string>
#include <utility>

#include "measure/statistics_text.hpp"

namespace {

std::string heldBackLimitLines(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " more limit line was" : " more limit lines were") + " held back\n";
}

std::string placeLine(std::size_t channel, const LimitBand& band, BandPlace place, std::int32_t hundredths) {
    const std::string name = "C" + std::to_string(channel + 1);
    switch (place) {
        case BandPlace::above:
            // Relies on above being given only for a band with a high end, as an open end has no
            // number to print.
            return name + " above " + hundredthsText(*band.high) + " V: " + hundredthsText(hundredths) + " V\n";
        case BandPlace::below:
            return name + " below " + hundredthsText(*band.low) + " V: " + hundredthsText(hundredths) + " V\n";
        case BandPlace::within: break;
    }
    return name + " back within " + bandText(band) + " V\n";
}

}  // namespace

const char* placeName(BandPlace place) {
    switch (place) {
        case BandPlace::above: return "above";
        case BandPlace::below: return "below";
        case BandPlace::within: break;
    }
    return "within";
}

LimitWatch::LimitWatch(const ChannelLimits& limits, std::ostream& console, ConsoleFloodLimit::Now now)
    : places(limits), lines(console, heldBackLimitLines, std::move(now)) {}

bool LimitWatch::check(std::size_t channel, std::int32_t hundredths) {
    if (channel >= channelCount || !limits()[channel]) return false;
    const LimitBand& band = *limits()[channel];
    // Read before take(), which overwrites it.
    const BandPlace was = places.of(channel);
    const BandPlace place = places.take(channel, hundredths);
    if (place != was) {
        lines.print(placeLine(channel, band, place, hundredths));
        if (listener) listener({channel, place, hundredths, band});
    }
    // The dead band plays no part here: with high 2.00 and dead band 0.05, 1.97 after 2.13 stays
    // above for the lines, yet this returns false.
    return placeIn(band, hundredths) != BandPlace::within;
}
