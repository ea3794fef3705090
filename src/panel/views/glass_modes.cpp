/*
 * Keeps the live readout, a held copy of it and the REL references, and works out from them what
 * the glass shows. follow() and followFinished() feed the live side even during a hold, and
 * shown() picks live or held values before it subtracts the references. A counter goes up with the
 * changes, so that a view can tell when to redraw.
 */
#include "panel/views/glass_modes.hpp"

namespace {

// True when a channel's place changed.
bool movePlaces(LimitPlaces& places, const ChannelReadout& values) {
    bool moved = false;
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!values[channel]) continue;  // unreadable: the place stays as it was
        const BandPlace was = places.of(channel);
        // take() stands left of ||, so a channel that moved earlier cannot short-circuit it and
        // leave this one's place stale.
        moved = places.take(channel, *values[channel]) != was || moved;
    }
    return moved;
}

}  // namespace

void GlassModes::follow(const ChannelReadout& live) {
    liveValues = live;
    movePlaces(livePlaces, live);
    // A channel that had no value when REL began takes its first one as reference here, and so
    // starts at zero.
    if (isRelative)
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            if (!references[channel]) references[channel] = live[channel];
    ++changes;
}

void GlassModes::followFinished(const std::vector<ChannelReadout>& finished) {
    bool moved = false;
    for (const ChannelReadout& reading : finished) moved = movePlaces(livePlaces, reading) || moved;
    if (moved) ++changes;
}

void GlassModes::toggleRelative() {
    isRelative = !isRelative;
    references = isRelative ? liveValues : ChannelReadout{};
    ++changes;
}

void GlassModes::toggleHold() {
    isHeld = !isHeld;
    heldValues = liveValues;
    heldPlaces = livePlaces;
    ++changes;
}

void GlassModes::clear() {
    // The assignment below resets the counter to 0; a version that ran backwards could repeat one
    // already drawn.
    const std::uint64_t next = changes + 1;
    const LimitPlaces places = livePlaces;  // the limit lines' places, too, go on across connects
    *this = GlassModes{};
    livePlaces = heldPlaces = places;
    changes = next;
}

ChannelReadout GlassModes::shown() const {
    ChannelReadout values = shownAbsolute();
    if (isRelative)
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            if (values[channel]) values[channel] = relativeTo(channel, *values[channel]);
    return values;
}

std::int32_t GlassModes::relativeTo(std::size_t channel, std::int32_t hundredths) const {
    // With a reference of 1250, a value of 1300 gives 50.
    if (!isRelative || !references[channel]) return hundredths;
    return hundredths - *references[channel];
}
