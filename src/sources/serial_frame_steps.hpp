// The serial source's steps of a frame besides the reads (feed/port_feed.hpp): the selection
// kept on its port when the port list changes, and the status while no port is open.
#pragma once

#include <string>

#include "panel/reading_source.hpp"

class PortKeeper;

// After the port list changed: keeps the selection (selectedPortIndex) on the port named
// selectedPortName.
void keepSelectionOnPort(const PortKeeper& keeper, const std::string& selectedPortName);

// Puts the selection on the open port when the list has it, so that a disconnect and a
// connect open that port again whoever opened it (--port at start, the reopen after a wait).
void selectOpenPort(const PortKeeper& keeper, std::string& selectedPortName);

// Empties the readout, lists the ports with the one a connect will use and what there is to
// say about the port, and keeps selectedPortName on the selected port.
void runStatusStep(const PortKeeper& keeper, GlassTexts& glass, std::string& selectedPortName);
