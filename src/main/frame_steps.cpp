// Placeholder bodies; the status and readout steps are filled in by the controls work.
#include "frame_steps.hpp"

#include "serial_win.hpp"

void runStatusStep(const Serial_win&, sf::Text&, sf::Text& readoutText, std::string&) {
    readoutText.setString("");
}

void runReadoutStep(Serial_win&, sf::Text& statusText, sf::Text&) { statusText.setString(""); }
