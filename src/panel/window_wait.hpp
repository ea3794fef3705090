// Lets the frame loop sleep while nothing happens: a wait ends when the window gets input
// (any event of the window system), when another thread calls wake (a read has ended, say), or
// at its limit, when it has one. Without it the loop would wake at the frame rate only to find
// nothing to do.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class WindowWait {
public:
    enum class Outcome { input, woken, timedOut };

    // Watches the input of the window whose system handle this is (the window library's
    // WindowHandle, as a number), on this thread. On X11 the window's connection is the one of
    // the current OpenGL context: make the wait once the window is open and active. Events left
    // queued for other windows of the connection (a closed window's last, say) do not end a
    // wait. On Windows any message of the thread's queue does.
    // endAsked, when given, is watched too and stays so: a file descriptor on Linux that turns
    // readable, an event handle on Windows that is set, when the program is asked to end (a
    // signal, the console's close); from then on every wait ends at once, woken.
    explicit WindowWait(std::uintptr_t window, std::optional<std::intptr_t> endAsked = std::nullopt);
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // False where input or wakes cannot be waited for: each wait then lasts at most a frame,
    // so both are still taken within a frame.
    bool watchesInput() const;

    // Any thread: ends the wait under way, or else the next one, at once.
    void wake();

    // Waits up to limit, or without end when it has none (at most a frame when input is not
    // watched). Returns at once when input or a wake came since the last wait; wakes before a
    // wait count as one.
    Outcome waitForActivity(std::optional<std::chrono::milliseconds> limit);

    // True once after the window system reported part of the window uncovered (an expose),
    // which the window library does not pass on: the picture there must be drawn again. Call
    // it before the window library takes the frame's events. Always false on Windows, where
    // the window library's own redraw of a damaged window stands in.
    bool takeExposed();

    // How many waits have ended so far, for any reason: what a test of a resting loop counts.
    std::uint64_t wakeCount() const { return ended; }

private:
    // The longest wait where input or wakes are not watched: a frame at 60 frames/s.
    static constexpr std::chrono::milliseconds unwatchedLimit{16};

    struct Waitables;
    std::unique_ptr<Waitables> waitables;
    std::uint64_t ended = 0;
};
