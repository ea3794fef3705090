// The serial port as a source of readings: the port list, the port kept open, and the reads of
// the open port assembled into readings, as the panel has always taken them.
#pragma once

#include <memory>
#include <string>

#include "port_keeper.hpp"
#include "read_watcher.hpp"
#include "reading_assembler.hpp"
#include "reading_source.hpp"
#include "reading_taker.hpp"

class PortWatcher;
class Serial_win;

class SerialSource : public ReadingSource {
public:
    // The taker (the recorder, the publisher and the other outlets) gets every complete
    // reading, and the readWatcher (the measures) every read. A startPort is connected to at
    // begin, or waited for when it is not there yet.
    SerialSource(Serial_win& serial, ReadingTaker taker = {}, std::string startPort = "", ReadWatcher readWatcher = {});
    ~SerialSource() override;

    void begin(const std::function<void()>& wake) override;
    void followChanges() override;
    LinkControl& keys() override { return keeper; }
    std::string connectTarget() const override { return selectedPortName; }
    bool isLinked() const override;
    void refresh(GlassTexts& glass) override;
    void end() override;

private:
    Serial_win& serial;
    ReadingTaker taker;
    ReadWatcher readWatcher;
    std::string startPort;
    std::string selectedPortName;
    bool selectionOnOpenPort = false;  // moved onto the port since it opened
    ReadingAssembler assembler;  // lines and readings across the reads of the open port
    PortKeeper keeper;           // reopens a lost port by itself
    std::unique_ptr<PortWatcher> watcher;  // re-reads the port list off this thread
};
