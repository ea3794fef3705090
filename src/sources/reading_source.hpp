// Where the panel's readings come from: the serial port, or a recording played back. The
// frame loop asks its source for the glass's texts and the keys' meaning; the source hands
// every complete reading to the outlets (the recorder, the publisher, ...) itself, in order.
#pragma once

#include <SFML/Graphics/Text.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "complete_reading.hpp"
#include "link_control.hpp"
#include "read_watcher.hpp"

// The glass's texts: the status while not linked, the readout and the line below it while
// linked; and the glass's views, which follow each read of a port (the trend, the lines).
struct GlassTexts {
    sf::Text& status;
    sf::Text& readout;
    sf::Text& footnote;
    ReadWatcher follow = {};
    // The views' share of each reading from a source without a port (a replay, a
    // subscription): the trend takes it at its arrival.
    std::function<void(const CompleteReading&)> followReading = {};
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
    // Whether the glass follows each read (GlassTexts::follow) and the measures see it: REL
    // and the statistics' reset need it.
    virtual bool followsReads() const { return false; }
    // LINK lit: the readout is shown.
    virtual bool isLinked() const = 0;
    // After the frame's input: the readings that came go to the outlets; the glass is updated.
    virtual void refresh(GlassTexts& glass) = 0;
    // The longest the loop may sleep before the next frame (a reading falls due sooner, say).
    virtual std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const { return longest; }
    // The window closed: nothing more is read.
    virtual void end() = 0;
};
