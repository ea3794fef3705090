#include "headless_logger.hpp"

#include <chrono>

#include "channel_decoder.hpp"
#include "channel_readout.hpp"
#include "port_keeper.hpp"
#include "port_watcher.hpp"
#include "reading_outlets.hpp"
#include "serial_win.hpp"
#include "stop_request.hpp"

namespace {

// How long the loop waits between looks at the port list while no port is open; a stop is
// answered at once all the same.
constexpr std::chrono::milliseconds idleWait{100};

// One read of the open port; the readings it shows go to the outlets.
void readOnce(PortKeeper& keeper, ReadingOutlets& outlets, const ReadingTaker& publish) {
    const ReadResult read = keeper.serial().readData();
    if (read.portLost) keeper.portLost();
    const ReadoutUpdate update = readoutUpdateFor(read);
    if (update.shownValues.empty()) return;
    const auto when = std::chrono::system_clock::now();
    outlets.recorder().record(update.shownValues, when);
    if (publish) publish(update.shownValues, when);
}

}  // namespace

int runHeadlessLogger(Serial_win& serial, ReadingOutlets& outlets, const std::string& portName) {
    installStopRequestHandlers();
    const ReadingTaker publish = outlets.publishing();
    {
        // The port list is re-read off this thread, as in the panel.
        PortWatcher watcher(serial.portLocations());
        PortKeeper keeper(serial);
        keeper.connectOrWait(portName);
        while (!stopRequested()) {
            keeper.followPortList(watcher);
            if (serial.isConnected()) readOnce(keeper, outlets, publish);
            else waitForStopRequest(idleWait);
        }
    }
    if (serial.isConnected()) serial.disconnect();
    unreadableLineReports().reportAllHeldBack();
    outlets.stop();
    stopRequestHandled();
    return 0;
}
