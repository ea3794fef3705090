// The wait on Windows: the thread's message queue, where the messages of the windows it made
// arrive, and an auto-reset event for wake().
#include "panel/window_wait.hpp"

#include <windows.h>

#include <algorithm>

struct WindowWait::Waitables {
    HANDLE wakeEvent = nullptr;
};

WindowWait::WindowWait(std::uintptr_t) : waitables(std::make_unique<Waitables>()) {
    waitables->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

WindowWait::~WindowWait() {
    if (waitables->wakeEvent != nullptr) CloseHandle(waitables->wakeEvent);
}

bool WindowWait::watchesInput() const { return waitables->wakeEvent != nullptr; }

void WindowWait::wake() {
    if (waitables->wakeEvent != nullptr) SetEvent(waitables->wakeEvent);
}

WindowWait::Outcome WindowWait::waitForActivity(std::chrono::milliseconds limit) {
    if (waitables->wakeEvent == nullptr) {
        Sleep(static_cast<DWORD>(std::min(limit, unwatchedLimit).count()));
        return Outcome::timedOut;
    }
    // MWMO_INPUTAVAILABLE: messages that came before this call count too, not only new ones.
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &waitables->wakeEvent, static_cast<DWORD>(limit.count()),
                                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0) return Outcome::woken;
    if (woken == WAIT_OBJECT_0 + 1) return Outcome::input;
    return Outcome::timedOut;
}
