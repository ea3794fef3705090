// On X11 through GLX_MESA_copy_sub_buffer (Mesa's drivers, its software renderer among them):
// the copy goes from the back buffer to the window and does not swap, so the back buffer keeps
// the whole picture for the next frame.
#include "panel/region_show.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

bool listsExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

}  // namespace

RegionShow::RegionShow(sf::RenderWindow& window) {
    static_cast<void>(window.setActive(true));
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    if (!listsExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer")) return;
    copy = reinterpret_cast<Copy>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void RegionShow::show(sf::RenderWindow& window, const PixelRect& pixels) const {
    static_cast<void>(window.setActive(true));
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return;
    // GL counts rows from the bottom.
    const int height = static_cast<int>(window.getSize().y);
    const int top = pixels.top;
    copy(display, drawable, pixels.left, height - (top + pixels.height), pixels.width, pixels.height);
}
