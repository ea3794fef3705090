// The serial port as a source of readings: the port list, the port kept open, and the reads of
// the open port assembled and handed out by the port's feed, as the windowless logger takes
// them too.
#pragma once

#include <string>

#include "feed/port_feed.hpp"
#include "panel/reading_source.hpp"

class ReadingFanOut;
class Serial_win;

class SerialSource : public ReadingSource {
public:
    // Every reading and every read go to fanOut. A startPort is connected to at begin, or
    // waited for when it is not there yet.
    SerialSource(Serial_win& serial, ReadingFanOut& fanOut, std::string startPort = "");

    // Without a startPort: the port that the selection starts on when the list has it (the
    // port kept from the last run), not connected.
    void selectAtStart(std::string portName) { preselected = std::move(portName); }

    void begin(const std::function<void()>& wake) override;
    void followChanges() override;
    LinkControl& keys() override { return feed.keeper(); }
    std::string connectTarget() const override { return selectedPortName; }
    bool isLinked() const override;
    void refresh(GlassTexts& glass) override;
    void end() override;

private:
    Serial_win& serial;
    PortFeed feed;
    std::string startPort;
    std::string preselected;
    std::string selectedPortName;
    bool selectionOnOpenPort = false;  // moved onto the port since it opened
};
