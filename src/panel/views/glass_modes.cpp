#include "panel/views/glass_modes.hpp"

void GlassModes::follow(const ChannelReadout& live) {
    liveValues = live;
    if (isRelative)
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            if (!references[channel]) references[channel] = live[channel];
    ++changes;
}

void GlassModes::toggleRelative() {
    isRelative = !isRelative;
    references = isRelative ? liveValues : ChannelReadout{};
    ++changes;
}

void GlassModes::toggleHold() {
    isHeld = !isHeld;
    heldValues = liveValues;
    ++changes;
}

void GlassModes::clear() {
    const std::uint64_t next = changes + 1;
    *this = GlassModes{};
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
    if (!isRelative || !references[channel]) return hundredths;
    return hundredths - *references[channel];
}
