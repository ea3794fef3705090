/*
 * Tries the X server that DISPLAY names with one short connection; the answer is an error line to
 * print, or an empty string when nothing stands in the way.
 */
#include "display_check.hpp"

#ifndef _WIN32
#include <X11/Xlib.h>

#include <cstdlib>
#endif

std::string displayProblem() {
#ifdef _WIN32
    return {};  // a Windows desktop is always there for a windowed program
#else
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "Error: No display to open the window on: DISPLAY is not set. "
               "Start tqr350 from a desktop session.";
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return std::string("Error: Cannot open the display ") + name +
               ". Start tqr350 from a desktop session, or set DISPLAY to a running X server.";
    // The connection was only a trial, so it is not kept.
    XCloseDisplay(display);
    return {};
#endif
}
