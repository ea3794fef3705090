#include "frame_steps.hpp"

#include <optional>

#include "channel_decoder.hpp"
#include "channel_readout.hpp"
#include "panel_controls.hpp"
#include "reading_recorder.hpp"
#include "serial_win.hpp"
#include "status_line.hpp"

void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    unreadableLineReports().reportAllHeldBack();  // the port is closed: its flood is over
    readoutText.setString("");
    const StatusLine line = buildStatusLine(serial.listPorts(), selectedPortIndex);
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(Serial_win& serial, sf::Text& statusText, sf::Text& readoutText, ReadingRecorder& recorder) {
    statusText.setString("");
    for (const ReadResult& read : serial.takeFinishedReads()) showRead(read, readoutText, recorder);
}

void showRead(const ReadResult& read, sf::Text& readoutText, ReadingRecorder& recorder) {
    const ReadoutUpdate update = readoutUpdateFor(read);
    if (update.text) readoutText.setString(*update.text);
    if (!update.shownValues.empty()) recorder.record(update.shownValues);
}
