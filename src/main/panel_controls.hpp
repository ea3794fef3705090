// The panel's keys: ten invisible regions over the panel picture, and what a press does.
#pragma once

#include <SFML/Graphics/RenderWindow.hpp>
#include <cstdint>
#include <string>

class Serial_win;

// Position in the port list of the port that a connect will use.
extern std::int32_t selectedPortIndex;

// The press step, for one mouse-button press: acts on the key under the cursor.
void runPressStep(Serial_win& serial, const sf::RenderWindow& window, const std::string& selectedPortName,
                  bool& displayOn);
