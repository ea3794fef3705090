// Placeholder body; the keys are filled in by the controls work.
#include "panel_controls.hpp"

#include "serial_win.hpp"

std::int32_t selectedPortIndex = 0;

void runPressStep(Serial_win&, const sf::RenderWindow&, const std::string&, bool&) {}
