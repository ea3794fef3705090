// Plays a recording back at the pace of its rows' times (the gaps between them), or that many
// times faster: start, pause, stop, and what the glass and the console say about it. Needs no
// window; the clock is handed in, so that the pace can be tested without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "readings/complete_reading.hpp"
#include "text/console_flood_limit.hpp"
#include "sources/recording_reader.hpp"

class ReplayPlayer {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { stopped, playing, paused, ended };

    static constexpr unsigned slowestSpeed = 1;
    static constexpr unsigned fastestSpeed = 1000;
    // Not at the rows' pace: every row is due at once (a backfill, as fast as the outlets take it).
    static constexpr unsigned unpaced = 0;
    // Readings handed out by one takeDue at most: a caller that has fallen behind takes them
    // in batches, and can stop between two when its time is up.
    static constexpr std::size_t mostPerTake = 1000;

    // Console lines go to console: malformed rows flood-limited, each reported once per run.
    // speed: 1 to 1000, or unpaced.
    explicit ReplayPlayer(unsigned speed, std::ostream& console);

    // Opens the recording (see RecordingReader::open); stopped before its first row.
    bool open(const std::string& path, std::string& problem);

    // Stopped or ended: plays from the first row, which is due now. Paused: goes on.
    void start(Clock::time_point now);
    // Back to the start, the last reading forgotten.
    void stop();
    // Playing: holds the next row back until resumed; paused: resumes with the wait it had left.
    void togglePause(Clock::time_point now);

    // The readings due by now, in order, most of them at most, each stamped with its recorded
    // time; at the last row the replay ends and the console says so (and whether the file grew
    // past the end that was read: those rows are not played).
    std::vector<CompleteReading> takeDue(Clock::time_point now, std::size_t most = mostPerTake);

    // How long until the next row is due; empty unless playing.
    std::optional<Clock::duration> untilNextDue(Clock::time_point now) const;

    State state() const { return current; }
    // The last reading played; it stays after the end, and while paused.
    const std::optional<CompleteReading>& lastPlayed() const { return last; }

    // The file's name without its folders, console-safe.
    const std::string& name() const { return fileName; }
    // Progress through the file's bytes, 0 to 100.
    unsigned percentDone() const;
    // The readings played since the start from the first row.
    std::uint64_t playedReadings() const { return playedCount; }

    // What the glass shows while stopped: the file, the speed and what the keys do.
    std::string stoppedText() const;
    // The glass's line below the readout while playing, paused or ended: the file, the time
    // of the row played last, the progress and the state.
    std::string playingLine() const;

private:
    void reportRow(std::uint64_t line, const std::string& problem);
    void readNext();
    void end();

    unsigned speed;
    std::ostream& console;
    ConsoleFloodLimit rowReports;
    RecordingReader reader;
    std::string fileName;
    State current = State::stopped;
    std::optional<CompleteReading> pending;  // the next row to play
    Clock::time_point pendingDue{};
    Clock::duration pausedWithLeft{};
    std::optional<CompleteReading> last;
    std::uint64_t playedCount = 0;
    std::uint64_t highestReportedLine = 0;  // each malformed row is reported once per run
};
