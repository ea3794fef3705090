#include "sources/serial_frame_steps.hpp"

#include "readings/channel_readout.hpp"
#include "panel/panel_controls.hpp"
#include "serial/port_keeper.hpp"
#include "serial/port_list_changes.hpp"
#include "readings/reading_assembler.hpp"
#include "serial/serial_win.hpp"
#include "panel/status_line.hpp"

void runPortListStep(PortKeeper& keeper, PortWatcher& watcher, const std::string& selectedPortName) {
    if (!keeper.followPortList(watcher)) return;
    selectedPortIndex = selectionAfterListChange(keeper.serial().listPorts(), selectedPortName, selectedPortIndex,
                                                 highestPressedIndex);
}

void runStatusStep(const PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    reportAllHeldBackReadingErrors();  // the port is closed: its flood is over
    readoutText.setString("");
    const StatusLine line = buildStatusLine(keeper.serial().listPorts(), selectedPortIndex, keeper.noticeLines());
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(PortKeeper& keeper, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    const ReadingTaker& taker, const ReadWatcher& watcher) {
    statusText.setString("");
    for (const ReadResult& read : keeper.serial().takeFinishedReads()) {
        takeRead(read, assembler, readoutText, taker, watcher);
        if (read.outcome == serial_io::ReadOutcome::portLost) keeper.portLost();
    }
}

void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText, const ReadingTaker& taker,
              const ReadWatcher& watcher) {
    const ReadingsOfRead taken = assembler.feed(read);
    if (taken.readout) readoutText.setString(composeReadout(*taken.readout));
    if (taker)
        for (const CompleteReading& reading : taken.readings) taker(reading);
    if (watcher) watcher(read, taken);
}
