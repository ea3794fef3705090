// The wait on Windows: the thread's message queue, where the messages of the windows it made
// arrive, and an auto-reset event for wake().
#include "panel/window_wait.hpp"

#include <windows.h>

#include <algorithm>

struct WindowWait::Waitables {
    HANDLE wakeEvent = nullptr;
    HANDLE endAskedEvent = nullptr;  // not ours: never reset or closed here
};

WindowWait::WindowWait(std::uintptr_t, std::optional<std::intptr_t> endAsked) : waitables(std::make_unique<Waitables>()) {
    waitables->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (endAsked) waitables->endAskedEvent = reinterpret_cast<HANDLE>(*endAsked);
}

WindowWait::~WindowWait() {
    if (waitables->wakeEvent != nullptr) CloseHandle(waitables->wakeEvent);
}

bool WindowWait::watchesInput() const { return waitables->wakeEvent != nullptr; }

void WindowWait::wake() {
    if (waitables->wakeEvent != nullptr) SetEvent(waitables->wakeEvent);
}

bool WindowWait::takeExposed() { return false; }

WindowWait::Outcome WindowWait::waitForActivity(std::optional<std::chrono::milliseconds> limit) {
    ++ended;
    if (waitables->wakeEvent == nullptr) {
        Sleep(static_cast<DWORD>(std::min(limit.value_or(unwatchedLimit), unwatchedLimit).count()));
        return Outcome::timedOut;
    }
    const DWORD timeout = limit && limit->count() < 0x7fffffff ? static_cast<DWORD>(limit->count()) : INFINITE;
    const HANDLE handles[2] = {waitables->wakeEvent, waitables->endAskedEvent};
    const DWORD count = waitables->endAskedEvent != nullptr ? 2 : 1;
    // MWMO_INPUTAVAILABLE: messages that came before this call count too, not only new ones.
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken >= WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) return Outcome::woken;
    if (woken == WAIT_OBJECT_0 + count) return Outcome::input;
    return Outcome::timedOut;
}
