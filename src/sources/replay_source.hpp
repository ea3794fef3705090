// A recording played back as a source of readings: LINK or Enter plays, H pauses, DISCONNECT
// or Escape stops; the readings replayed carry their recorded times to the outlets.
#pragma once

#include "reading_source.hpp"
#include "reading_taker.hpp"
#include "replay_player.hpp"

class ReplaySource : public ReadingSource, private LinkControl {
public:
    // The taker (the recorder, the publisher and the other outlets) gets every reading replayed.
    explicit ReplaySource(ReplayPlayer& player, ReadingTaker taker = {});

    // The frame loop wakes by itself when a row falls due (its sleep limit): no wake is needed.
    void begin(const std::function<void()>&) override {}
    LinkControl& keys() override { return *this; }
    bool isLinked() const override { return isConnected(); }
    void refresh(GlassTexts& glass) override;
    std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const override;
    void end() override {}

private:
    bool isConnected() const override;
    bool isWaiting() const override { return false; }
    void connect(const std::string& name) override;
    void disconnect() override;
    bool pause() override;

    ReplayPlayer& player;
    ReadingTaker taker;
};
