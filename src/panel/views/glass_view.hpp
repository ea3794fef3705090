// One view of the display glass while a port is open: the readout, the trend, the lines. A
// new view implements this and takes its place in the list that the view set steps through.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <cstdint>

class GlassView : public sf::Drawable {
public:
    // Up and Down on the cross while the view is shown; a view without a use for them
    // ignores them.
    virtual void stepUp() {}
    virtual void stepDown() {}
    // Changes whenever what the view draws changes, time aside (the frame loop draws again
    // at least twice a second anyway).
    virtual std::uint64_t pictureStamp() const { return 0; }
};
