#include "sources/replay_source.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "feed/reading_fan_out.hpp"
#include "readings/channel_readout.hpp"
#include "panel/glass_text.hpp"
#include "panel/status_line.hpp"

namespace {

// The longest a frame spends on readings that are due: a replay far behind its rows (x1000,
// or a slow recording disk) still answers its keys; the rest come in the next frames.
constexpr std::chrono::milliseconds frameBudget{10};
// How often a replay held back by its outlets looks for room again.
constexpr std::chrono::milliseconds roomPoll{5};

std::u32string glassString(const std::string& utf8) { return fitLinesToColumns(decodeUtf8(utf8), statusLineColumns); }

}  // namespace

ReplaySource::ReplaySource(ReplayPlayer& replayPlayer, ReadingFanOut& fanOut)
    : player(replayPlayer), fanOut(fanOut), link(replayPlayer.name(), fanOut) {}

bool ReplaySource::isConnected() const { return player.state() != ReplayPlayer::State::stopped; }

void ReplaySource::connect(const std::string&) {
    // Read before start() can change the state: a resume from pause stays in the connection
    // already open, while a play from another state opens a new one.
    const bool fromTheStart = player.state() != ReplayPlayer::State::paused;
    player.start(ReplayPlayer::Clock::now());
    if (fromTheStart) link.open();
}

void ReplaySource::disconnect() {
    player.stop();
    link.close();
}

bool ReplaySource::pause() {
    player.togglePause(ReplayPlayer::Clock::now());
    return true;
}

void ReplaySource::refresh(GlassTexts& glass) {
    const auto began = ReplayPlayer::Clock::now();
    heldBack = false;
    while (true) {
        // No instrument to keep pace with: the replay waits for its outlets rather than have
        // them drop readings, and plays late.
        const std::size_t most = std::min(fanOut.waitForRoom(std::chrono::milliseconds(0)), ReplayPlayer::mostPerTake);
        if (most == 0) {
            heldBack = player.untilNextDue(ReplayPlayer::Clock::now()).has_value();
            break;
        }
        const std::vector<CompleteReading> due = player.takeDue(ReplayPlayer::Clock::now(), most);
        for (const CompleteReading& reading : due) link.take(reading);
        if (due.size() < most || ReplayPlayer::Clock::now() - began >= frameBudget) break;
    }
    // The last row played ends the connection, after "Replay of FILE ended".
    if (player.state() == ReplayPlayer::State::ended) link.close();
    if (!isConnected()) {
        glass.status = glassString(player.stoppedText());
        glass.readout.clear();
        glass.footnote.clear();
        return;
    }
    glass.status.clear();
    const auto& last = player.lastPlayed();
    glass.readout = last ? composeReadout({last->hundredths[0], last->hundredths[1], last->hundredths[2],
                                           last->hundredths[3]})
                         : noDataReadout();
    glass.footnote = glassString(player.playingLine());
}

std::chrono::milliseconds ReplaySource::sleepLimit(std::chrono::milliseconds longest) const {
    const auto untilDue = player.untilNextDue(ReplayPlayer::Clock::now());
    if (!untilDue) return longest;
    if (heldBack) return std::min(longest, roomPoll);
    return std::min(longest, std::chrono::ceil<std::chrono::milliseconds>(*untilDue));
}
