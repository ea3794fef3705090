// A watcher of what each read of the open port brought, after the recorder and the taker have
// its readings: the statistics and the limits, handed to the panel and the logger by the
// program. Called on the thread that reads the port; must return at once.
#pragma once

#include <functional>

#include "serial/port_types.hpp"
#include "readings/reading_assembler.hpp"

using ReadWatcher = std::function<void(const ReadResult& read, const ReadingsOfRead& taken)>;
