// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class PanelChoices;
class ReadingFanOut;
class ReadingSource;

// A request to end the panel from outside its window (SIGINT, SIGTERM, the console's close):
// the frame loop then ends as it does for the window's close.
struct OutsideEnd {
    std::function<bool()> asked;             // checked every frame; empty: never asked
    std::optional<std::intptr_t> waitable;   // ends the frame loop's sleep when asked (WindowWait)
};

// Returns 0 after the window was closed (or an outside end was asked for), 1 when a picture or
// a font could not be loaded. The source hands its readings to fanOut, where the glass's views
// follow every read while the window is open; its texts go to the glass. started, when given,
// is called once the window is open and its scene loaded, before the first frame; the source
// begins then. P and Print save the window as drawn into picturesFolder (empty: the user's
// Pictures folder), E the statistics table as CSV beside them. The statistics view shows the fan-out's measures' kept statistics and Z
// resets them; fanOut belongs to the frame loop's thread (the source feeds it there).
// choices, when given, starts the view and the trend's window as kept, hears of every change of
// them, and serves W (its recording) and S or the SETUP key (the setup view); its pictures
// folder, when not empty, takes the place of picturesFolder.
int runFrontPanel(ReadingSource& source, ReadingFanOut& fanOut, const std::function<void()>& started = {},
                  const std::filesystem::path& picturesFolder = {}, const OutsideEnd& outsideEnd = {},
                  PanelChoices* choices = nullptr);
