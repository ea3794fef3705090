// One view of the display glass while a port is open: the readout, the trend, the lines. A
// new view implements this and takes its place in the list that the view set steps through.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <chrono>
#include <cstdint>
#include <optional>

#include "panel/frame_pacer.hpp"

// The part of a view that changes most often (a chart's inside), in window pixels, and a stamp
// of everything the view draws beyond it: while that stamp holds, a frame may draw that part
// alone over the last frame.
struct GlassInnerPart {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::uint64_t outsideStamp = 0;
};

class GlassView : public sf::Drawable {
public:
    // Up and Down on the cross while the view is shown; a view without a use for them
    // ignores them.
    virtual void stepUp() {}
    virtual void stepDown() {}
    // Changes whenever what the view draws changes, with time too (a chart that scrolls).
    virtual std::uint64_t pictureStamp() const { return 0; }
    // How long until time alone changes what the view draws; none while it does not (the
    // frame loop then sleeps until something else happens).
    virtual std::optional<std::chrono::steady_clock::duration> untilChange() const { return std::nullopt; }
    // The shortest time between two paced draws of the view while readings stream in (see
    // panel/frame_pacer.hpp): digits at a reader's pace unless the view says otherwise.
    virtual std::chrono::milliseconds frameInterval() const { return readableFrameInterval; }
    // None: a changed picture redraws the whole glass.
    virtual std::optional<GlassInnerPart> innerPart() const { return std::nullopt; }
    // Draws the inner part over the last frame, which this view drew on the target with the
    // same stamp; `picture` is the panel picture, pixel for pixel as the target shows it.
    // False when the view cannot (then the part is drawn afresh).
    virtual bool drawInnerPart(sf::RenderTarget&, const sf::Texture&) const { return false; }
};
