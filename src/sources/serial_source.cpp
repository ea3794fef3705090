#include "serial_source.hpp"

#include <utility>

#include "frame_steps.hpp"
#include "port_watcher.hpp"
#include "serial_win.hpp"

SerialSource::SerialSource(Serial_win& serialLink, ReadingTaker readingTaker, std::string portAtStart,
                           ReadWatcher measures)
    : serial(serialLink),
      taker(std::move(readingTaker)),
      readWatcher(std::move(measures)),
      startPort(std::move(portAtStart)),
      keeper(serialLink) {}

SerialSource::~SerialSource() = default;

void SerialSource::begin(const std::function<void()>& wake) {
    serial.setReadNotice(wake);
    watcher = std::make_unique<PortWatcher>(serial.portLocations());
    if (!startPort.empty()) keeper.connectOrWait(startPort);
}

void SerialSource::followChanges() {
    if (watcher) runPortListStep(keeper, *watcher, selectedPortName);
}

bool SerialSource::isLinked() const { return serial.isConnected(); }

void SerialSource::refresh(GlassTexts& glass) {
    if (!serial.isConnected()) {
        selectionOnOpenPort = false;
        runStatusStep(keeper, glass.status, glass.readout, selectedPortName);
        return;
    }
    if (!selectionOnOpenPort) selectOpenPort(keeper, selectedPortName);
    selectionOnOpenPort = true;
    const ReadWatcher both = [this, &glass](const ReadResult& read, const ReadingsOfRead& taken) {
        if (glass.follow) glass.follow(read, taken);
        if (readWatcher) readWatcher(read, taken);
    };
    runReadoutStep(keeper, assembler, glass.status, glass.readout, taker, both);
}

void SerialSource::end() {
    serial.stopReading();      // the window is closed: no read from here on
    serial.setReadNotice({});  // the frame loop's wait ends with it
    watcher.reset();
}
