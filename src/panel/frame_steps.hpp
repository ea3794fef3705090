// The refresh steps of a frame: the port-list step first, then the status step while no
// port is open or the readout step while one is.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <functional>
#include <optional>
#include <string>

#include "complete_reading.hpp"

#include "port_types.hpp"
#include "reading_taker.hpp"

class PortKeeper;
class PortWatcher;
class ReadingAssembler;
class ReadingRecorder;
struct ReadResult;

// Sees each read the readout step takes, with what the readout shows after it when the read
// changed that: the glass's other views follow the port through it.
using ReadWatcher = std::function<void(const ReadResult&, const std::optional<ChannelReadout>&)>;

// Applies the port lists the watcher has read (which may reopen a port waited for) and, when
// the list changed, keeps the selection on the port named selectedPortName.
void runPortListStep(PortKeeper& keeper, PortWatcher& watcher, const std::string& selectedPortName);

// Empties the readout, lists the ports with the one a connect will use and what there is to
// say about the port, and keeps selectedPortName on the selected port.
void runStatusStep(const PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName);

// Empties the status line and hands each read that ended since the last frame to takeRead,
// in order; a read that found the port lost starts the wait for it.
void runReadoutStep(PortKeeper& keeper, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    ReadingRecorder& recorder, const ReadingTaker& taker = {}, const ReadWatcher& watcher = {});

// Feeds one read to the assembler: the readout shows what the read changed (the last reading
// it completed, "--.---" on a channel that could not be read, or on all four after silence),
// and the recorder and then the taker (the publisher) get every complete reading, in order.
void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText, ReadingRecorder& recorder,
              const ReadingTaker& taker = {}, const ReadWatcher& watcher = {});
