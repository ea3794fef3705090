#include "app/display_check.hpp"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

constexpr int connectionTries = 10;
constexpr std::chrono::milliseconds pauseBetweenTries{200};

Display* openWithRetries(const char* name) {
    for (int attempt = 1;; ++attempt) {
        if (Display* display = XOpenDisplay(name)) return display;
        if (attempt == connectionTries) return nullptr;
        std::this_thread::sleep_for(pauseBetweenTries);
    }
}

}  // namespace

std::string DisplayCheck::connect() {
    release();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "Error: No display to open the window on: DISPLAY is not set. "
               "Start tqr350 from a desktop session.";
    // A server that resets a connection before Xlib has written to it would end the program
    // with SIGPIPE; ignored, the write fails and the connection is tried again. It stays ignored
    // for the window library's connection too, which then fails with its own message.
    std::signal(SIGPIPE, SIG_IGN);
    display = openWithRetries(name);
    if (display == nullptr)
        return std::string("Error: Cannot open the display ") + name +
               ". Start tqr350 from a desktop session, or set DISPLAY to a running X server.";
    return {};
}

void DisplayCheck::release() {
    if (display == nullptr) return;
    XCloseDisplay(static_cast<Display*>(display));
    display = nullptr;
}
