#include "frame_steps.hpp"

#include <chrono>
#include <optional>

#include "channel_decoder.hpp"
#include "channel_readout.hpp"
#include "panel_controls.hpp"
#include "port_keeper.hpp"
#include "port_list_changes.hpp"
#include "reading_recorder.hpp"
#include "serial_win.hpp"
#include "status_line.hpp"

void runPortListStep(PortKeeper& keeper, PortWatcher& watcher, const std::string& selectedPortName) {
    if (!keeper.followPortList(watcher)) return;
    selectedPortIndex = selectionAfterListChange(keeper.serial().listPorts(), selectedPortName, selectedPortIndex,
                                                 highestPressedIndex);
}

void runStatusStep(const PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText,
                   std::string& selectedPortName) {
    unreadableLineReports().reportAllHeldBack();  // the port is closed: its flood is over
    readoutText.setString("");
    const StatusLine line = buildStatusLine(keeper.serial().listPorts(), selectedPortIndex, keeper.noticeLines());
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    statusText.setString(sf::String::fromUtf32(line.glassText.begin(), line.glassText.end()));
}

void runReadoutStep(PortKeeper& keeper, sf::Text& statusText, sf::Text& readoutText, ReadingRecorder& recorder,
                    const ReadingTaker& taker) {
    statusText.setString("");
    const ReadResult read = keeper.serial().readData();
    if (read.portLost) keeper.portLost();
    const ReadoutUpdate update = readoutUpdateFor(read);
    if (update.text) readoutText.setString(*update.text);
    if (update.shownValues.empty()) return;
    const auto when = std::chrono::system_clock::now();
    recorder.record(update.shownValues, when);
    if (taker) taker(update.shownValues, when);
}
