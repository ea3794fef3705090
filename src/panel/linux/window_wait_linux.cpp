// The wait on X11: poll() on the connection to the X server and on an eventfd for wake().
// The connection is the one the window's OpenGL context was made on, which the window
// library shares with its window.
#include "panel/window_wait.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

struct WindowWait::Waitables {
    Display* display = nullptr;
    Window window = 0;
    int wakeFd = -1;
    int endAskedFd = -1;  // not ours: never read or closed here
};

namespace {

// Looks through the queue without taking anything: the predicate notes a match and declines.
struct QueueSearch {
    Window window;
    bool found;
    bool exposed;
};

Bool noteEventFor(Display*, XEvent* event, XPointer search) {
    auto* wanted = reinterpret_cast<QueueSearch*>(search);
    if (event->xany.window == wanted->window) {
        wanted->found = true;
        if (event->type == Expose) wanted->exposed = true;
    }
    return False;
}

QueueSearch searchQueue(Display* display, Window window) {
    QueueSearch search{window, false, false};
    XEvent declined;
    XCheckIfEvent(display, &declined, noteEventFor, reinterpret_cast<XPointer>(&search));
    return search;
}

// Whether events for the window wait in the library's queue, where poll() cannot see them
// (read off the connection while a reply was awaited, say). Sends what is buffered and reads
// what has come first, without blocking. Events for other windows (a closed one's last) may
// stay there for good, so they do not count.
bool eventsQueuedFor(Display* display, Window window) {
    if (XEventsQueued(display, QueuedAfterFlush) == 0) return false;
    return searchQueue(display, window).found;
}

}  // namespace

WindowWait::WindowWait(std::uintptr_t window, std::optional<std::intptr_t> endAsked)
    : waitables(std::make_unique<Waitables>()) {
    waitables->display = glXGetCurrentDisplay();
    if (endAsked) waitables->endAskedFd = static_cast<int>(*endAsked);
    waitables->window = static_cast<Window>(window);
    waitables->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The window library does not ask for exposes; added to what it asks for, they tell the
    // frame loop when a picture it did not draw again was uncovered.
    XWindowAttributes attributes;
    if (waitables->display != nullptr && waitables->window != 0 &&
        XGetWindowAttributes(waitables->display, waitables->window, &attributes) != 0)
        XSelectInput(waitables->display, waitables->window, attributes.your_event_mask | ExposureMask);
}

WindowWait::~WindowWait() {
    if (waitables->wakeFd >= 0) ::close(waitables->wakeFd);
}

bool WindowWait::watchesInput() const { return waitables->display != nullptr && waitables->wakeFd >= 0; }

void WindowWait::wake() {
    if (waitables->wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(waitables->wakeFd, &one, sizeof one);
}

bool WindowWait::takeExposed() {
    Display* display = waitables->display;
    // The events in the queue: the wait read those that ended it off the connection.
    if (display == nullptr || XEventsQueued(display, QueuedAlready) == 0) return false;
    if (!searchQueue(display, waitables->window).exposed) return false;
    XEvent taken;
    while (XCheckTypedWindowEvent(display, waitables->window, Expose, &taken) != 0) {
    }
    return true;
}

WindowWait::Outcome WindowWait::waitForActivity(std::optional<std::chrono::milliseconds> limit) {
    ++ended;
    Display* display = waitables->display;
    if (!watchesInput()) limit = std::min(limit.value_or(unwatchedLimit), unwatchedLimit);
    if (display != nullptr && eventsQueuedFor(display, waitables->window)) return Outcome::input;
    // A negative descriptor is left out by poll().
    pollfd watched[3] = {{waitables->wakeFd, POLLIN, 0},
                         {display ? ConnectionNumber(display) : -1, POLLIN, 0},
                         {waitables->endAskedFd, POLLIN, 0}};
    int ready = 0;
    // A limit too long for poll() waits without one: nothing in this program waits a month.
    const int timeout = limit && limit->count() < 0x7fffffff ? static_cast<int>(limit->count()) : -1;
    do ready = ::poll(watched, 3, timeout);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return Outcome::timedOut;
    if (watched[2].revents != 0) return Outcome::woken;  // left readable: the loop is to end
    if (watched[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = ::read(waitables->wakeFd, &count, sizeof count);
    }
    if (watched[1].revents == 0) return Outcome::woken;
    XEventsQueued(display, QueuedAfterReading);  // into the queue, where takeExposed looks
    return Outcome::input;
}
