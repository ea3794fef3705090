// The channels' colours wherever the panel draws them: C1 amber, C2 sky blue, C3 pink, C4 green.
#pragma once

#include <SFML/Graphics/Color.hpp>
#include <array>

#include "readings/complete_reading.hpp"

inline const std::array<sf::Color, channelCount> channelColours{
    sf::Color(255, 200, 40), sf::Color(70, 190, 255), sf::Color(255, 90, 170), sf::Color(110, 250, 110)};
