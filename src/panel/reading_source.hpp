// What the panel asks of a source of readings: the serial port, a recording played back, or a
// logger's readings from a broker. The frame loop asks its source for the glass's texts and
// the keys' meaning; the source hands every reading and every read to the program's fan-out
// itself (feed/reading_fan_out.hpp), where the glass's views follow them.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "serial/link_control.hpp"

// The glass's texts, as the glass shows them: the status while not linked, the readout and
// the line below it while linked. They stay as the source last left them.
struct GlassTexts {
    std::u32string status;    // decoded, each line fitted to the glass
    std::string readout;      // the readout's lines: its tags, digits and signs
    std::u32string footnote;  // decoded, each line fitted to the glass
};

class ReadingSource {
public:
    virtual ~ReadingSource() = default;

    // Once the window is open, before the first frame: wake ends the frame loop's wait from
    // any thread.
    virtual void begin(const std::function<void()>& wake) = 0;
    // First in each frame: what came with time alone (a new port list, say).
    virtual void followChanges() {}
    // What the keys act on, and the name a connect uses.
    virtual LinkControl& keys() = 0;
    virtual std::string connectTarget() const { return ""; }
    // LINK lit: the readout is shown.
    virtual bool isLinked() const = 0;
    // After the frame's input: the readings that came go to the fan-out; the glass's texts are
    // updated.
    virtual void refresh(GlassTexts& glass) = 0;
    // The longest the loop may sleep before the next frame (a reading falls due sooner, say).
    virtual std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const { return longest; }
    // The window closed: nothing more is read.
    virtual void end() = 0;
};
