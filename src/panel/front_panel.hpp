// The front panel window: builds the scene and runs the frame loop until the window closes.
#pragma once

class ReadingRecorder;
class Serial_win;

// Returns 0 after the window was closed, 1 when a picture or a font could not be loaded.
// The recorder gets every complete reading.
int runFrontPanel(Serial_win& serial, ReadingRecorder& recorder);
