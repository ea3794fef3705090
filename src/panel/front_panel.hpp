// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class ReadingFanOut;
class ReadingSource;

// Returns 0 after the window was closed, 1 when a picture or a font could not be loaded.
// The source hands its readings to fanOut, where the glass's views follow every read while the
// window is open; its texts go to the glass. started, when given, is called once the window is
// open and its scene loaded, before the first frame; the source begins then. P and Print save
// the window as drawn into picturesFolder (empty: the user's Pictures folder). The statistics
// view shows the fan-out's measures' kept statistics and Z resets them; fanOut belongs to the
// frame loop's thread (the source feeds it there).
int runFrontPanel(ReadingSource& source, ReadingFanOut& fanOut, const std::function<void()>& started = {},
                  const std::filesystem::path& picturesFolder = {});
