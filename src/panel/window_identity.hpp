// How the window system knows the panel's window: its class, by which a desktop ties the
// window to its launcher (the desktop entry's StartupWMClass).
#pragma once

#include <cstdint>

// Names the window's class (on X11 WM_CLASS, both its instance and class parts) after the
// program. window is the window library's system handle as a number. Nothing on Windows,
// whose windows have no such class for the desktop to match.
void setWindowClassName(std::uintptr_t window, const char* name);
