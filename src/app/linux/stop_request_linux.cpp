/*
 * Turns SIGINT and SIGTERM into a flag that stays set and a byte in a pipe, so that a loop can ask
 * for the flag or sleep until the pipe wakes it. The handlers must be installed before a wait can
 * be cut short.
 */
#include "app/stop_request.hpp"

#include <atomic>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::atomic<bool> stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

int wakePipe[2] = {-1, -1};

void onStopSignal(int) {
    const int savedErrno = errno;
    stopAsked = true;
    const char byte = 1;
    // A full pipe loses nothing: the flag is set already and the pipe is readable.
    [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);  // async-signal-safe
    errno = savedErrno;
}

}  // namespace

void installStopRequestHandlers() {
    if (pipe(wakePipe) == 0) {
        // Non-blocking, so that the handler can never hang in write.
        for (const int end : wakePipe) fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        for (const int end : wakePipe) fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a port read under way goes on; the loop looks after it
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool waitForStopRequest(std::chrono::milliseconds timeout) {
    if (stopAsked) return true;
    pollfd wake{wakePipe[0], POLLIN, 0};
    // poll's result does not matter, as the flag alone decides; without a pipe the descriptor is
    // -1, which poll passes over, and this is a plain sleep.
    poll(&wake, 1, static_cast<int>(timeout.count()));
    return stopAsked;
}

void stopRequestHandled() {}

std::optional<std::intptr_t> stopRequestWaitable() {
    if (wakePipe[0] < 0) return std::nullopt;
    return wakePipe[0];
}

bool stopRequested() { return stopAsked; }
