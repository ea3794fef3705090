// When the frame loop draws and when it wakes next. A changed picture is drawn at once after
// input (a key shows within the frame it was pressed in) and otherwise at most at the glass's
// display rate; between frames the loop sleeps until the earliest thing that falls due, and
// for good when nothing does: no timer wakes a panel at rest.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>

// How often a changed glass is drawn at most while readings stream in. Digits (the readout,
// the statistics, the lines) four times a second: a bench meter's readout changes a few times
// a second, as fast as a person reads digits; faster, the last digit only flickers. The trend
// ten times a second: its ten-second window then moves by 4 of its 440 columns a step, which
// still reads as a smooth scroll. Faster drawing would only cost: a frame in a software
// renderer takes milliseconds, and a fast instrument sends 100 bursts a second.
inline constexpr std::chrono::milliseconds readableFrameInterval{250};
inline constexpr std::chrono::milliseconds smoothFrameInterval{100};

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::duration interval = readableFrameInterval) : interval(interval) {}

    // The pace of what the glass shows now (its view's frameInterval).
    void setInterval(Clock::duration shownInterval) { interval = shownInterval; }

    // Whether a changed picture is drawn now: at once when drawing answers input (urgent) or
    // when the last draw lies an interval back, else not yet (nextDrawAt says when).
    bool mayDraw(Clock::time_point now, bool urgent) const;
    void drew(Clock::time_point now) { lastDraw = now; }
    Clock::time_point nextDrawAt() const { return lastDraw ? *lastDraw + interval : Clock::time_point{}; }

private:
    Clock::duration interval;
    std::optional<Clock::time_point> lastDraw;
};

// The earliest of the deadlines given; none when none is given: the wait then has no limit.
std::optional<FramePacer::Clock::time_point> earliestDeadline(
    std::initializer_list<std::optional<FramePacer::Clock::time_point>> deadlines);

// How long to wait from now until the deadline, rounded up to whole milliseconds so that a
// wait never ends just before what it waits for; none: without limit.
std::optional<std::chrono::milliseconds> waitUntil(std::optional<FramePacer::Clock::time_point> deadline,
                                                   FramePacer::Clock::time_point now);
