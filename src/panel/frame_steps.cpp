#include "frame_steps.hpp"

#include "channel_readout.hpp"
#include "panel_controls.hpp"
#include "reading_assembler.hpp"
#include "reading_recorder.hpp"
#include "serial_win.hpp"
#include "status_line.hpp"

void runStatusStep(const Serial_win& serial, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    reportAllHeldBackReadingErrors();  // the port is closed: its flood is over
    readoutText.setString("");
    const StatusLine line = buildStatusLine(serial.listPorts(), selectedPortIndex);
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(Serial_win& serial, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    ReadingRecorder& recorder) {
    statusText.setString("");
    for (const ReadResult& read : serial.takeFinishedReads()) takeRead(read, assembler, readoutText, recorder);
}

void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText, ReadingRecorder& recorder) {
    const ReadingsOfRead taken = assembler.feed(read);
    if (taken.readout) readoutText.setString(composeReadout(*taken.readout));
    for (const CompleteReading& reading : taken.readings) recorder.record(reading);
}
