// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

#include <functional>
#include <string>

#include "reading_taker.hpp"

class Serial_win;

// Returns 0 after the window was closed, 1 when a picture or a font could not be loaded.
// The taker (the recorder, the publisher and the other outlets) gets every complete reading.
// started, when given, is called once the window is open and its scene loaded, before the
// first frame. A startPort is connected to then, or waited for when it is not there yet.
int runFrontPanel(Serial_win& serial, const std::function<void()>& started = {},
                  const std::string& startPort = "", const ReadingTaker& taker = {});
