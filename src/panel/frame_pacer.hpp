// Holds the frame loop to its frame rate whether or not a frame was drawn: the window's own
// frame limit waits only inside display(), which a skipped frame does not call.
#pragma once

#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>

class FramePacer {
public:
    explicit FramePacer(unsigned framesPerSecond);

    // Waits out what is left of this frame's share of a second, then starts the next frame.
    void endFrame();

private:
    sf::Time frameTime;
    sf::Clock sinceFrameStart;
};
