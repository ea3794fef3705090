// The two refresh steps of a frame: the status step while no port is open, the readout
// step while one is.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <string>

class ReadingRecorder;
class Serial_win;

// Empties the readout, lists the ports with the one a connect will use, and keeps
// selectedPortName on that port.
void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName);

// Empties the status line, reads once from the open port and shows the four channels when
// the read brought exactly four values; the recorder gets each set of values shown.
void runReadoutStep(Serial_win& serial, sf::Text& statusText, sf::Text& readoutText, ReadingRecorder& recorder);
