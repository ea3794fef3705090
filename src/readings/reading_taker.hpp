// A taker of every complete reading: the program's outlets (the recorder, the publisher and
// the others), handed to the panel and the logger without their knowing them. Called on the
// thread that reads the port; must return at once.
#pragma once

#include <functional>

#include "readings/complete_reading.hpp"

using ReadingTaker = std::function<void(const CompleteReading& reading)>;
