// REL and HOLD of the glass, which change only what the glass shows: REL (R) shows each channel
// minus the value it had when REL began; HOLD (H) keeps the glass as it was when HOLD began.
// The recording, the publishing and the statistics always take the instrument's own values.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "readings/complete_reading.hpp"
#include "measure/limit_places.hpp"

// Belongs to the frame loop's thread.
class GlassModes {
public:
    // `limits` are the bands whose HI and LO the glass shows.
    explicit GlassModes(const ChannelLimits& limits = {}) : livePlaces(limits), heldPlaces(limits) {}

    // Each change of the readout, as the instrument sent it.
    void follow(const ChannelReadout& live);
    // The readings a read finished, in order, before its readout: each moves the channels'
    // places against their bands as it moves the limit lines' (a value that came and went
    // between two frames may have brought a channel back).
    void followFinished(const std::vector<ChannelReadout>& finished);

    // R: each channel's present value becomes its reference; a channel without a value takes
    // its next one. R again ends REL.
    void toggleRelative();
    // H: the readout now shown is kept until H again.
    void toggleHold();
    // A connect starts live and absolute; each channel keeps its place against its band, as
    // the limit lines do.
    void clear();

    bool relative() const { return isRelative; }
    bool held() const { return isHeld; }

    // What the readout shows: the live or held values, minus the references under REL.
    ChannelReadout shown() const;
    // The absolute values behind shown(): for HI/LO, which compare the instrument's values.
    const ChannelReadout& shownAbsolute() const { return isHeld ? heldValues : liveValues; }
    // A channel's value as the glass shows it: minus its reference under REL; unchanged while
    // the channel has none yet.
    std::int32_t relativeTo(std::size_t channel, std::int32_t hundredths) const;
    // HI/LO: where the channel of shownAbsolute() stands against its band; coming back takes
    // the dead band, as for the limit lines.
    BandPlace shownPlace(std::size_t channel) const {
        return isHeld ? heldPlaces.of(channel) : livePlaces.of(channel);
    }

    // New bands (the setup view): HI and LO follow them from now on.
    void setLimits(const ChannelLimits& limits) {
        livePlaces.setLimits(limits);
        heldPlaces.setLimits(limits);
        ++changes;
    }

    // Changes whenever what shown() gives may change.
    std::uint64_t version() const { return changes; }

private:
    ChannelReadout liveValues{};
    ChannelReadout heldValues{};
    ChannelReadout references{};
    LimitPlaces livePlaces;
    LimitPlaces heldPlaces;
    bool isRelative = false;
    bool isHeld = false;
    std::uint64_t changes = 0;
};
