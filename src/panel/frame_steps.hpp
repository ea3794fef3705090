// The refresh steps of a frame: the port-list step first, then the status step while no
// port is open or the readout step while one is.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <string>

#include "port_types.hpp"
#include "read_watcher.hpp"
#include "reading_taker.hpp"

class PortKeeper;
class PortWatcher;
class ReadingAssembler;
struct ReadResult;

// Applies the port lists the watcher has read (which may reopen a port waited for) and, when
// the list changed, keeps the selection on the port named selectedPortName.
void runPortListStep(PortKeeper& keeper, PortWatcher& watcher, const std::string& selectedPortName);

// Puts the selection on the open port when the list has it, so that a disconnect and a
// connect open that port again whoever opened it (--port at start, the reopen after a wait).
void selectOpenPort(const PortKeeper& keeper, std::string& selectedPortName);

// Empties the readout, lists the ports with the one a connect will use and what there is to
// say about the port, and keeps selectedPortName on the selected port.
void runStatusStep(const PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName);

// Empties the status line and hands each read that ended since the last frame to takeRead,
// in order; a read that found the port lost starts the wait for it.
void runReadoutStep(PortKeeper& keeper, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    const ReadingTaker& taker = {}, const ReadWatcher& watcher = {});

// Feeds one read to the assembler: the readout shows what the read changed (the last reading
// it completed, "--.---" on a channel that could not be read, or on all four after silence),
// and the taker (the recorder, the publisher and the other outlets) gets every complete
// reading, in order; the watcher (the measures) then sees the whole read.
void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText,
              const ReadingTaker& taker = {}, const ReadWatcher& watcher = {});
