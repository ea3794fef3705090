/*
 * Plays a recording into the outlets without a window and turns the outcome into an exit status.
 * runHeadlessReplay opens the recording, then the outlets, and only then lets playToTheEnd move
 * readings from the player through a PortlessLink to the fan-out. The fan-out's free room sets how
 * many readings each round may take. Stopping the outlets comes after playing, because only then
 * is it known whether everything was delivered.
 */
#include "app/headless_replay.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/reading_outlets.hpp"
#include "app/replay_opening.hpp"
#include "app/startup_report.hpp"
#include "app/stop_request.hpp"
#include "sources/portless_link.hpp"
#include "sources/replay_player.hpp"
#include "text/counted_text.hpp"

namespace {

using Clock = ReplayPlayer::Clock;

// Also the status of a replay that was stopped early.
constexpr int notAllDelivered = 1;
constexpr int badArguments = 2;

// The longest wait for room or for the next row: a stop is answered within it.
constexpr std::chrono::milliseconds idleWait{100};
constexpr std::chrono::seconds progressInterval{5};

std::string readingsText(std::uint64_t count) { return countedText(count, "reading"); }

// Plays until the end of the file or a stop request; false when stopped first.
bool playToTheEnd(ReplayPlayer& player, ReadingOutlets& outlets) {
    PortlessLink link(player.name(), outlets.fanOut());
    player.start(Clock::now());
    link.open();
    auto nextProgress = Clock::now() + progressInterval;
    bool stopped = false;
    while (player.state() == ReplayPlayer::State::playing) {
        if (stopRequested()) {
            stopped = true;
            break;
        }
        // Room is asked for before rows are taken, and takeDue gets it as its upper bound. With no
        // room the round starts again, so a stop request is still seen.
        const std::size_t room = outlets.fanOut().waitForRoom(idleWait);
        if (room == 0) continue;
        const std::vector<CompleteReading> due = player.takeDue(Clock::now(), room);
        for (const CompleteReading& reading : due) link.take(reading);
        if (Clock::now() >= nextProgress) {
            std::cout << "Replay of " << player.name() << ": " << readingsText(player.playedReadings()) << " sent, "
                      << player.percentDone() << "% of the file" << std::endl;
            // Counted from now, not from the last due time, so a long wait for room is followed by
            // one progress line and not by several.
            nextProgress = Clock::now() + progressInterval;
        }
        if (due.empty()) {
            const auto untilDue = player.untilNextDue(Clock::now());
            // Rounded up, since 0.4 ms cut down to 0 ms would make the loop spin; a row due in 250
            // ms is waited for in steps of at most 100 ms. Without a next due time the loop goes
            // straight back to the player's state.
            if (untilDue)
                waitForStopRequest(std::min(idleWait, std::chrono::ceil<std::chrono::milliseconds>(*untilDue)));
        }
    }
    if (stopped) player.stop();
    link.close();  // the statistics lines
    return !stopped;
}

}  // namespace

int runHeadlessReplay(const CommandLine& commandLine, StartupReport& report) {
    // speedText tells a given --speed 1 from no --speed at all: replaySpeed is 1 in both cases,
    // but only the second plays unpaced.
    ReplayPlayer player(commandLine.speedText ? commandLine.replaySpeed : ReplayPlayer::unpaced, std::cout);
    if (!openReplay(commandLine, player)) return badArguments;
    ReadingOutlets outlets;  // every outlet is checked, or refused, before a row is read
    if (!outlets.start(commandLine)) return badArguments;
    report.finish();
    installStopRequestHandlers();
    const bool ended = playToTheEnd(player, outlets);
    const std::uint64_t played = player.playedReadings();
    const bool delivered = outlets.stop();  // waits while the deliveries go on
    const std::string name = player.name();
    // Asked first: a stopped replay may well have delivered all it sent, yet it must not be
    // reported as complete.
    if (!ended)
        std::cout << "Replay of " << name << ": stopped before its end: " << readingsText(played)
                  << " sent, the rest not" << std::endl;
    else if (delivered)
        std::cout << "Replay of " << name << ": all " << readingsText(played) << " delivered" << std::endl;
    else
        std::cout << "Replay of " << name << ": " << readingsText(played) << " played, not all delivered (said above)"
                  << std::endl;
    stopRequestHandled();
    return ended && delivered ? 0 : notAllDelivered;
}
