// A recording played back as a source of readings: LINK or Enter plays, H pauses, DISCONNECT
// or Escape stops; the readings replayed carry their recorded times to the outlets. Each play
// from the first row is a connection of its own, named after the file: the statistics start
// afresh with it, as a port's do at a connect, and its statistics lines come when the replay
// ends or is stopped.
#pragma once

#include "sources/portless_link.hpp"
#include "panel/reading_source.hpp"
#include "sources/replay_player.hpp"

class ReplaySource : public ReadingSource, private LinkControl {
public:
    // fanOut gets every reading replayed, as a link named after the file.
    ReplaySource(ReplayPlayer& player, ReadingFanOut& fanOut);

    // The frame loop wakes by itself when a row falls due (its sleep limit): no wake is needed.
    void begin(const std::function<void()>&) override {}
    LinkControl& keys() override { return *this; }
    bool isLinked() const override { return isConnected(); }
    void refresh(GlassTexts& glass) override;
    std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const override;
    void end() override { link.close(); }

private:
    bool isConnected() const override;
    bool isWaiting() const override { return false; }
    void connect(const std::string& name) override;
    void disconnect() override;
    bool pause() override;

    ReplayPlayer& player;
    ReadingFanOut& fanOut;  // its outlets' room decides how many rows a frame plays
    PortlessLink link;
    bool heldBack = false;  // rows are due, the outlets have no room
};
