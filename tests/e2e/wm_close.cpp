// tqr350-wm-close WINDOW-ID: asks an X window to close the way a window manager does, with a
// WM_DELETE_WINDOW client message, so that the program sees a close request (not a destroyed
// window). The id may be decimal or 0x-prefixed hexadecimal, as xdotool and xwininfo print it.
// Exit status: 0 once the message was delivered, 1 when the window cannot take it, 2 for a
// bad argument.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

bool xErrorSeen = false;

int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

bool parseWindowId(const char* text, Window& window) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value == 0 || text[0] == '-') return false;
    window = static_cast<Window>(value);
    return true;
}

bool takesDeleteMessages(Display* display, Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
    XFree(protocols);
    return found;
}

int fail(const std::string& message, int status) {
    std::cerr << "tqr350-wm-close: " << message << std::endl;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Window window = 0;
    if (argc != 2 || !parseWindowId(argv[1], window)) return fail("usage: tqr350-wm-close WINDOW-ID", 2);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("cannot open the X display", 1);
    XSetErrorHandler(noteXError);

    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const bool willing = takesDeleteMessages(display, window, deleteWindow);
    if (xErrorSeen || !willing) {
        XCloseDisplay(display);
        return fail("window " + std::string(argv[1]) + " does not exist or takes no WM_DELETE_WINDOW", 1);
    }

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(deleteWindow);
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    const bool delivered = !xErrorSeen;
    XCloseDisplay(display);
    return delivered ? 0 : fail("the message could not be sent", 1);
}
