// The two refresh steps of a frame: the status step while no port is open, the readout
// step while one is.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <string>

#include "port_types.hpp"

class ReadingAssembler;
class ReadingRecorder;
class Serial_win;
struct ReadResult;

// Empties the readout, lists the ports with the one a connect will use, and keeps
// selectedPortName on that port.
void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName);

// Empties the status line and hands each read that ended since the last frame to takeRead,
// in order.
void runReadoutStep(Serial_win& serial, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    ReadingRecorder& recorder);

// Feeds one read to the assembler: the readout shows what the read changed (the last reading
// it completed, "--.---" on a channel that could not be read, or on all four after silence),
// and the recorder gets every complete reading, in order.
void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText, ReadingRecorder& recorder);
