// WM_CLASS on X11. The window library names the class after the title; it is set here through
// the connection of the window's current OpenGL context, which the library shares with its
// window (as the frame loop's wait finds it).
#include "panel/window_identity.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

void setWindowClassName(std::uintptr_t window, const char* name) {
    Display* display = glXGetCurrentDisplay();
    if (!display || window == 0) return;
    std::string instance = name, windowClass = name;  // XClassHint wants writable strings
    XClassHint hint{instance.data(), windowClass.data()};
    XSetClassHint(display, static_cast<Window>(window), &hint);
    XFlush(display);
}
