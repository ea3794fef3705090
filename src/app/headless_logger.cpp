#include "app/headless_logger.hpp"

#include <chrono>

#include "app/headless_replay.hpp"
#include "app/reading_outlets.hpp"
#include "app/startup_report.hpp"
#include "app/stop_request.hpp"
#include "feed/port_feed.hpp"
#include "feed/reading_fan_out.hpp"
#include "readings/reading_assembler.hpp"  // the held-back error lines, reported at the end
#include "serial/serial_win.hpp"

namespace {

constexpr int badArguments = 2;

// How long the loop waits for a read, or between looks at the port list while no port is
// open: a stop is answered within it.
constexpr std::chrono::milliseconds idleWait{100};

}  // namespace

int runHeadlessLogger(Serial_win& serial, ReadingFanOut& fanOut, const std::string& portName) {
    installStopRequestHandlers();
    {
        // The port list is re-read off this thread, as in the panel.
        PortFeed feed(serial, fanOut);
        feed.start(portName);
        while (!stopRequested()) {
            feed.followPortList();
            if (serial.isConnected()) feed.handOutFinishedReadsWithin(idleWait);
            else waitForStopRequest(idleWait);
        }
    }
    if (serial.isConnected()) serial.disconnect();  // the connection's statistics are printed
    serial.setCloseNotice({});
    reportAllHeldBackReadingErrors();
    fanOut.stop();
    stopRequestHandled();
    return 0;
}

int runLogger(const CommandLine& commandLine, const serial_io::PortLocations& locations, StartupReport& report) {
    if (commandLine.replayPath) return runHeadlessReplay(commandLine, report);
    ReadingOutlets outlets;  // every outlet is checked, or refused, before the port is looked for
    if (!outlets.start(commandLine, locations)) return badArguments;
    Serial_win serial(locations);
    tellFanOutOfPorts(serial, outlets.fanOut());
    report.finish();
    return runHeadlessLogger(serial, outlets.fanOut(), *commandLine.portName);
}
