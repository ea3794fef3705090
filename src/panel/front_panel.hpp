// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

#include <string>

#include "reading_taker.hpp"

class ReadingRecorder;
class Serial_win;

// Returns 0 after the window was closed, 1 when a picture or a font could not be loaded.
// The recorder and then the taker (the publisher) get every complete reading. A startPort is
// connected to at once, or waited for when it is not there yet.
int runFrontPanel(Serial_win& serial, ReadingRecorder& recorder, const std::string& startPort = "",
                  const ReadingTaker& taker = {});
