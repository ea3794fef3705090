/*
 * Ties the serial port's feed to the panel's frames. Begin registers the wake and starts the feed;
 * each refresh then either runs the status step, while the port is closed, or hands out the
 * finished reads and shows the readout that comes back. The selected port name is carried from
 * frame to frame.
 */
#include "sources/serial_source.hpp"

#include <utility>

#include "readings/channel_readout.hpp"
#include "serial/serial_win.hpp"
#include "sources/serial_frame_steps.hpp"

SerialSource::SerialSource(Serial_win& serialLink, ReadingFanOut& fanOut, std::string portAtStart)
    : serial(serialLink), feed(serialLink, fanOut), startPort(std::move(portAtStart)) {}

void SerialSource::begin(const std::function<void()>& wake) {
    serial.setReadNotice(wake);
    feed.start(startPort, wake);  // a port plugged in or out wakes the frame loop
    if (startPort.empty() && !preselected.empty()) {
        selectedPortName = preselected;
        keepSelectionOnPort(feed.keeper(), selectedPortName);
    }
}

void SerialSource::followChanges() {
    if (feed.followPortList()) keepSelectionOnPort(feed.keeper(), selectedPortName);
}

bool SerialSource::isLinked() const { return serial.isConnected(); }

void SerialSource::refresh(GlassTexts& glass) {
    if (!serial.isConnected()) {
        // Cleared while the port is closed, so the first frame of the next connection moves the
        // selection once and later frames leave it alone.
        selectionOnOpenPort = false;
        runStatusStep(feed.keeper(), glass, selectedPortName);
        return;
    }
    if (!selectionOnOpenPort) selectOpenPort(feed.keeper(), selectedPortName);
    selectionOnOpenPort = true;
    glass.status.clear();
    if (const auto readout = feed.handOutFinishedReads()) glass.readout = composeReadout(*readout);
}

void SerialSource::end() {
    serial.stopReading();      // the window is closed: no read from here on
    serial.setReadNotice({});  // the frame loop's wait ends with it
    feed.end();
}
