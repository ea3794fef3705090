// A taker of every complete reading, beside the recorder: the publisher, handed to the panel
// and the logger by the program without their knowing it. Called on the thread that reads the
// port, after the recorder has the reading; must return at once.
#pragma once

#include <functional>

#include "complete_reading.hpp"

using ReadingTaker = std::function<void(const CompleteReading& reading)>;
