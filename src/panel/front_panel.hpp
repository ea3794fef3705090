// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "reading_taker.hpp"

class ReadingRecorder;
class Serial_win;

// Returns 0 after the window was closed, 1 when a picture or a font could not be loaded.
// The recorder and then the taker (the publisher) get every complete reading. started, when
// given, is called once the window is open and its scene loaded, before the first frame. A
// startPort is connected to then, or waited for when it is not there yet. P and Print save
// the window as drawn into picturesFolder (empty: the user's Pictures folder).
int runFrontPanel(Serial_win& serial, ReadingRecorder& recorder, const std::function<void()>& started = {},
                  const std::string& startPort = "", const ReadingTaker& taker = {},
                  const std::filesystem::path& picturesFolder = {});
