// Where the panel's readings come from: the serial port, a recording played back, or a logger's
// readings from a broker. The frame loop asks its source for the glass's texts and the keys'
// meaning; the source hands every complete reading to the outlets (the recorder, the
// publisher, ...) and every read to the glass's views and the measures itself, in order.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "serial/link_control.hpp"
#include "readings/read_watcher.hpp"

// The glass's texts: the status while not linked, the readout and the line below it while
// linked; and the glass's views, which follow each read (the trend, the lines, REL, HOLD and
// HI/LO): a port's, or a reading of a source without one as a read of its own.
struct GlassTexts {
    sf::Text& status;
    sf::Text& readout;
    sf::Text& footnote;
    ReadWatcher follow = {};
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
    // After the frame's input: the readings that came go to the outlets; the glass is updated.
    virtual void refresh(GlassTexts& glass) = 0;
    // The longest the loop may sleep before the next frame (a reading falls due sooner, say).
    virtual std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const { return longest; }
    // The window closed: nothing more is read.
    virtual void end() = 0;
};
