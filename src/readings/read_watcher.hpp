// A watcher of what each read brought, after the outlets have its readings: the glass's views,
// plugged into the fan-out by the panel (feed/reading_fan_out.hpp). Called on the thread that
// reads the port; must return at once.
#pragma once

#include <functional>

#include "serial/port_types.hpp"
#include "readings/reading_assembler.hpp"

using ReadWatcher = std::function<void(const ReadResult& read, const ReadingsOfRead& taken)>;
