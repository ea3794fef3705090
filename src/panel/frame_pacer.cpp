#include "panel/frame_pacer.hpp"

#include <SFML/System/Sleep.hpp>

FramePacer::FramePacer(unsigned framesPerSecond) : frameTime(sf::seconds(1.f / framesPerSecond)) {}

void FramePacer::endFrame() {
    const sf::Time left = frameTime - sinceFrameStart.getElapsedTime();
    if (left > sf::Time::Zero) sf::sleep(left);
    sinceFrameStart.restart();
}
