// The two refresh steps of a frame: the status step while no port is open, the readout
// step while one is.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <string>

class ReadingRecorder;
class Serial_win;
struct ReadResult;

// Empties the readout, lists the ports with the one a connect will use, and keeps
// selectedPortName on that port.
void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName);

// Empties the status line and shows each read that ended since the last frame, in order.
void runReadoutStep(Serial_win& serial, sf::Text& statusText, sf::Text& readoutText, ReadingRecorder& recorder);

// One read: shows the four channels when it brought exactly four values (the no-data readout
// when it brought nothing); the recorder gets each set of values shown.
void showRead(const ReadResult& read, sf::Text& readoutText, ReadingRecorder& recorder);
