/*
 * Carries the port's state onto the panel's status and readout texts. The selected port is held
 * twice, as a shared index and as the caller's name: an index fits only one port list, so the name
 * is what finds the port again once the list has changed. The status and readout steps each blank
 * the other's text.
 */
#include "frame_steps.hpp"

#include "channel_readout.hpp"
#include "panel_controls.hpp"
#include "port_keeper.hpp"
#include "port_list_changes.hpp"
#include "reading_assembler.hpp"
#include "serial_win.hpp"
#include "status_line.hpp"

void runPortListStep(PortKeeper& keeper, PortWatcher& watcher, const std::string& selectedPortName) {
    if (!keeper.followPortList(watcher)) return;
    selectedPortIndex = selectionAfterListChange(keeper.serial().listPorts(), selectedPortName, selectedPortIndex,
                                                 highestPressedIndex);
}

// When the open port is not in the list, index and name both stay as they were; they change only
// together.
void selectOpenPort(const PortKeeper& keeper, std::string& selectedPortName) {
    const Serial_win& serial = keeper.serial();
    const std::string& open = serial.lastPortName();
    const PortList ports = serial.listPorts();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].first != open) continue;
        selectedPortIndex = static_cast<std::int32_t>(i);
        selectedPortName = open;
        return;
    }
}

void runStatusStep(const PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    reportAllHeldBackReadingErrors();  // the port is closed: its flood is over
    readoutText.setString("");
    const StatusLine line = buildStatusLine(keeper.serial().listPorts(), selectedPortIndex, keeper.noticeLines());
    // Index and name are both taken back from the built line, so the pair matches the text shown.
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(PortKeeper& keeper, ReadingAssembler& assembler, sf::Text& statusText, sf::Text& readoutText,
                    const ReadingTaker& taker, const ReadWatcher& watcher) {
    statusText.setString("");
    for (const ReadResult& read : keeper.serial().takeFinishedReads()) {
        takeRead(read, assembler, readoutText, taker, watcher);
        // Comes after takeRead, so what the lost read still brought reaches the readout and the
        // taker first; the reads behind it in the batch are still handled.
        if (read.outcome == serial_io::ReadOutcome::portLost) keeper.portLost();
    }
}

void takeRead(const ReadResult& read, ReadingAssembler& assembler, sf::Text& readoutText, const ReadingTaker& taker,
              const ReadWatcher& watcher) {
    const ReadingsOfRead taken = assembler.feed(read);
    // Without a readout, the text of an earlier read stays.
    if (taken.readout) readoutText.setString(composeReadout(*taken.readout));
    if (taker)
        for (const CompleteReading& reading : taken.readings) taker(reading);
    if (watcher) watcher(read, taken);
}
