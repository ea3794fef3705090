/*
 * Plays rows by holding one read ahead in pending, together with the instant it falls due. After
 * open, start makes the first row due at once; takeDue hands out the rows whose time has come and
 * has readNext fetch the following one and move the due time on. When no row is left, end prints
 * the summary. The state decides what each call does, and the caller passes in the time.
 */
#include "sources/replay_player.hpp"

#include <algorithm>
#include <filesystem>

#include "text/console_text.hpp"
#include "text/counted_text.hpp"
#include "readings/local_time_text.hpp"

namespace {

std::string heldBackRowsLine(std::uint64_t count) {
    return "Error: " + std::to_string(count) +
           (count == 1 ? " more malformed row was" : " more malformed rows were") + " held back\n";
}

// The longest wait between two rows: a clock set forward by a year between two rows is not
// a year's wait.
constexpr std::chrono::hours longestGap{24};

std::string speedText(unsigned speed) {
    if (speed == ReplayPlayer::unpaced) return "full speed";
    return speed == 1 ? "its own pace" : "x" + std::to_string(speed);
}

}  // namespace

// Zero means unpaced and is tested first, as the clamp would raise it to 1; a speed of 5000
// becomes 1000. The reader's callback holds this, so the player must stay at the address where it
// was built.
ReplayPlayer::ReplayPlayer(unsigned replaySpeed, std::ostream& consoleStream)
    : speed(replaySpeed == unpaced ? unpaced : std::clamp(replaySpeed, slowestSpeed, fastestSpeed)),
      console(consoleStream),
      rowReports(consoleStream, heldBackRowsLine),
      reader([this](std::uint64_t line, const std::string& problem) { reportRow(line, problem); }) {}

bool ReplayPlayer::open(const std::string& path, std::string& problem) {
    fileName = consoleSafe(std::filesystem::u8path(path).filename().u8string());
    return reader.open(path, problem);
}

void ReplayPlayer::reportRow(std::uint64_t line, const std::string& problem) {
    if (line <= highestReportedLine) return;  // a second run through the file
    highestReportedLine = line;
    rowReports.print("Error: Replay of " + fileName + ", line " + std::to_string(line) + ": " + problem + "\n");
}

void ReplayPlayer::start(Clock::time_point now) {
    if (current == State::paused) {
        togglePause(now);
        return;
    }
    if (current == State::playing) return;
    reader.rewind();
    last.reset();
    playedCount = 0;
    current = State::playing;
    console << "Replay of " << fileName << ": playing at " << speedText(speed) << std::endl;
    pending = reader.next();
    pendingDue = now;
    // A recording without a good row ends at once, with its summary printed.
    if (!pending) end();
}

void ReplayPlayer::stop() {
    if (current == State::stopped) return;
    current = State::stopped;
    pending.reset();
    last.reset();
    // Reports still held back by the flood limit are accounted for before the closing line, as in
    // end.
    rowReports.reportAllHeldBack();
    console << "Replay of " << fileName << ": stopped" << std::endl;
}

void ReplayPlayer::togglePause(Clock::time_point now) {
    if (current == State::playing) {
        current = State::paused;
        // A row due at second 10 and paused at second 7 keeps 3 seconds; resumed at second 60 it
        // is due at 63. An overdue row keeps zero.
        pausedWithLeft = std::max(pendingDue - now, Clock::duration::zero());
        console << "Replay of " << fileName << ": paused" << std::endl;
    } else if (current == State::paused) {
        current = State::playing;
        pendingDue = now + pausedWithLeft;
        console << "Replay of " << fileName << ": playing at " << speedText(speed) << std::endl;
    }
}

// Needs a row in pending, whose time is copied before next replaces it. Malformed rows in between
// add no wait of their own: the gap runs from one good row to the next.
void ReplayPlayer::readNext() {
    const auto previousTime = pending->completedAt;
    pending = reader.next();
    if (!pending) return;
    // The rows' own gaps, faster by the speed; a clock set back between two rows is no gap.
    const auto gap = std::clamp<std::chrono::system_clock::duration>(pending->completedAt - previousTime,
                                                                      std::chrono::system_clock::duration::zero(),
                                                                      longestGap);
    // Added to the previous due time, not to now, so a late caller causes no drift. Rows 2 seconds
    // apart at speed 4 fall due 500 ms apart. The gap is limited before the division, so 30 hours
    // at speed 10 wait 2.4 hours. Unpaced must stay out, as it would divide by zero.
    if (speed != unpaced) pendingDue += std::chrono::duration_cast<Clock::duration>(gap) / speed;
}

void ReplayPlayer::end() {
    current = State::ended;
    rowReports.reportAllHeldBack();
    const std::uint64_t skipped = reader.skippedRows();
    console << "Replay of " << fileName << " ended: " << countedText(playedCount, "reading") << ", "
            << countedText(skipped, "row skipped", "rows skipped") << std::endl;
    // Followed, the file's end would be a guess; the rows played are those it held when read.
    if (reader.grewPastRead())
        console << "Replay of " << fileName << ": the file grew while it played; the rows after its first "
                << reader.bytesRead() << " bytes were not played" << std::endl;
}

std::vector<CompleteReading> ReplayPlayer::takeDue(Clock::time_point now, std::size_t most) {
    std::vector<CompleteReading> due;
    most = std::min(most, mostPerTake);
    // With rows due at 10.0, 10.5, 11.0 and 11.5, a call at 11.2 returns three and leaves the last
    // pending. The state is tested on each pass because end changes it inside the loop.
    while (current == State::playing && pending && (speed == unpaced || pendingDue <= now) && due.size() < most) {
        due.push_back(*pending);
        last = *pending;
        ++playedCount;
        readNext();
        if (!pending) end();
    }
    return due;
}

std::optional<ReplayPlayer::Clock::duration> ReplayPlayer::untilNextDue(Clock::time_point now) const {
    if (current != State::playing || !pending) return std::nullopt;
    // Zero for an overdue row, so after a full batch the caller learns that more can be taken at
    // once.
    return std::max(pendingDue - now, Clock::duration::zero());
}

unsigned ReplayPlayer::percentDone() const {
    // The reader keeps its old position until start rewinds it, so the state decides here.
    if (current == State::stopped) return 0;
    if (current == State::ended || reader.fileSize() == 0) return 100;
    // The row read ahead counts as read, so 100 can show while the last row still waits. The limit
    // of 100 covers a file that grew after it was opened.
    return static_cast<unsigned>(std::min<std::uint64_t>(100, reader.bytesRead() * 100 / reader.fileSize()));
}

std::string ReplayPlayer::stoppedText() const {
    return "Replay: " + fileName + "\r\nSpeed: " + speedText(speed) +
           "\r\n\r\nLINK or Enter plays, H pauses,\r\nDISCONNECT or Escape stops";
}

std::string ReplayPlayer::playingLine() const {
    // Blank until the first reading has been played.
    std::string time = last ? isoLocalTimeText(last->completedAt) : "";
    if (time.size() > 19) time = time.substr(0, 10) + " " + time.substr(11, 8);  // date and second
    const char* state = current == State::paused ? " paused" : current == State::ended ? " ended" : "";
    // The name last: a long one is what the glass cuts.
    return time + " " + std::to_string(percentDone()) + "%" + state + "  " + fileName;
}
