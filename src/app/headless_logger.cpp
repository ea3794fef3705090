#include "headless_logger.hpp"

#include <chrono>

#include "headless_replay.hpp"
#include "port_keeper.hpp"
#include "port_watcher.hpp"
#include "reading_assembler.hpp"
#include "read_watcher.hpp"
#include "reading_outlets.hpp"
#include "serial_win.hpp"
#include "startup_report.hpp"
#include "stop_request.hpp"

namespace {

constexpr int badArguments = 2;

// How long the loop waits for a read, or between looks at the port list while no port is
// open: a stop is answered within it.
constexpr std::chrono::milliseconds idleWait{100};

// The reads of the open port that end within idleWait, in order; the readings they complete
// go to the outlets, and every read to the measures. A read that found the port lost starts
// the wait for it.
void takeReads(PortKeeper& keeper, ReadingAssembler& assembler, const ReadingTaker& outlets,
               const ReadWatcher& measure) {
    for (const ReadResult& read : keeper.serial().waitForFinishedReads(idleWait)) {
        const ReadingsOfRead taken = assembler.feed(read);
        for (const CompleteReading& reading : taken.readings)
            if (outlets) outlets(reading);
        measure(read, taken);
        if (read.outcome == serial_io::ReadOutcome::portLost) keeper.portLost();
    }
}

}  // namespace

int runHeadlessLogger(Serial_win& serial, ReadingOutlets& outlets, const std::string& portName) {
    installStopRequestHandlers();
    const ReadingTaker taker = outlets.taker();
    const ReadWatcher measure = outlets.measuring(serial);
    {
        // The port list is re-read off this thread, as in the panel.
        PortWatcher watcher(serial.portLocations());
        PortKeeper keeper(serial);
        ReadingAssembler assembler;  // lines and readings across the reads of the open port
        keeper.connectOrWait(portName);
        while (!stopRequested()) {
            keeper.followPortList(watcher);
            if (serial.isConnected()) takeReads(keeper, assembler, taker, measure);
            else waitForStopRequest(idleWait);
        }
    }
    if (serial.isConnected()) serial.disconnect();  // the connection's statistics are printed
    serial.setCloseNotice({});
    reportAllHeldBackReadingErrors();
    outlets.stop();
    stopRequestHandled();
    return 0;
}

int runLogger(const CommandLine& commandLine, const serial_io::PortLocations& locations, StartupReport& report) {
    if (commandLine.replayPath) return runHeadlessReplay(commandLine, report);
    ReadingOutlets outlets;  // every outlet is checked, or refused, before the port is looked for
    if (!outlets.start(commandLine, locations)) return badArguments;
    Serial_win serial(locations);
    serial.setPortNotice([&outlets](const std::string& portName) { outlets.portChanged(portName); });
    report.finish();
    return runHeadlessLogger(serial, outlets, *commandLine.portName);
}
