// Whether the window can be opened at all, asked before the graphics library tries: the
// library ends the process (abort) when it cannot reach the display.
#pragma once

#include <string>

class DisplayCheck {
public:
    DisplayCheck() = default;
    ~DisplayCheck() { release(); }
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Connects to the display that DISPLAY names. A busy X server now and then refuses a
    // connection, so a refused one is tried again, ten times over about two seconds. Empty when
    // connected; otherwise the one error line that says why no display answers and what to do.
    std::string connect();

    // Ends the connection. Held until the window exists, it keeps the server from resetting
    // (as a server does when its last client leaves) while the library makes its own.
    void release();

private:
    void* display = nullptr;  // Xlib's Display, kept out of this header with Xlib's macros
};
