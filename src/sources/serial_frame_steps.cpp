/*
 * Keeps the selected index, which lives outside these functions, and the caller's selected port
 * name on the same port: by name after the list changes, by the open port once there is one, and
 * through the status line while none is open.
 */
#include "sources/serial_frame_steps.hpp"

#include "panel/panel_controls.hpp"
#include "panel/status_line.hpp"
#include "readings/reading_assembler.hpp"
#include "serial/port_keeper.hpp"
#include "serial/port_list_changes.hpp"
#include "serial/serial_win.hpp"

void keepSelectionOnPort(const PortKeeper& keeper, const std::string& selectedPortName) {
    selectedPortIndex = selectionAfterListChange(keeper.serial().listPorts(), selectedPortName, selectedPortIndex,
                                                 highestPressedIndex);
}

// If the list lacks the open port, index and name both stay as they were.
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

void runStatusStep(const PortKeeper& keeper, GlassTexts& glass, std::string& selectedPortName) {
    reportAllHeldBackReadingErrors();  // the port is closed: its flood is over
    glass.readout.clear();
    const StatusLine line = buildStatusLine(keeper.serial().listPorts(), selectedPortIndex, keeper.noticeLines());
    // The line may settle on another index than it was given, so both halves of the selection are
    // taken back from it.
    selectedPortIndex = line.selectedIndex;
    selectedPortName = line.selectedPortName;
    glass.status = line.glassText;
}
