/*
 * Turns console control events into a flag and a waitable event for the rest of the program. The
 * handler runs on a thread the system makes, hence the atomic flags. On a close, logoff or
 * shutdown it returns only after stopRequestHandled() or about 4.5 s (90 sleeps of 50 ms).
 */
#include "app/stop_request.hpp"

#include <atomic>

#include <windows.h>

#include <thread>

namespace {

std::atomic<bool> stopAsked{false};

std::atomic<bool> endFinished{false};
HANDLE stopEvent = nullptr;

BOOL WINAPI onConsoleControl(DWORD type) {
    // Set before the event, so that a thread the event wakes already reads true.
    stopAsked = true;
    if (stopEvent) SetEvent(stopEvent);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: give the logger its end first (the system
        // allows about 5 s).
        for (int i = 0; i < 90 && !endFinished; ++i) Sleep(50);
    }
    return TRUE;
}

}  // namespace

void installStopRequestHandlers() {
    // Manual reset: once signalled it stays so, and every later wait returns at once.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool waitForStopRequest(std::chrono::milliseconds timeout) {
    if (stopEvent) WaitForSingleObject(stopEvent, static_cast<DWORD>(timeout.count()));
    else std::this_thread::sleep_for(timeout);
    return stopAsked;
}

void stopRequestHandled() { endFinished = true; }

std::optional<std::intptr_t> stopRequestWaitable() {
    if (stopEvent == nullptr) return std::nullopt;
    return reinterpret_cast<std::intptr_t>(stopEvent);
}

bool stopRequested() { return stopAsked; }
