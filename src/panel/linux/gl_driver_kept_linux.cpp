// The sanitizer build's dlclose: the OpenGL driver's libraries stay mapped until the process
// ends. Mesa keeps a few blocks until exit, and the GL libraries unload its driver
// (swrast_dri.so with libLLVM, through libGLX_mesa.so) when the display closes or at exit,
// before LeakSanitizer looks: the blocks' stacks then point into no module, and the
// suppressions by library name in tests/lsan.supp cannot match them. A driver object marked
// RTLD_NODELETE keeps its name, so its blocks are suppressed and a leak of ours is still
// reported. Linked only into sanitizer builds, as the first dlclose of the program (exported,
// so that the GL libraries' calls come here).
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// The objects that the GL libraries open and close themselves: the vendor library of
// libglvnd and the DRI drivers (which bring libgallium and libLLVM with them).
bool isGraphicsDriver(const char* path) {
    return std::strstr(path, "/dri/") || std::strstr(path, "_dri.so") || std::strstr(path, "libGLX_mesa") ||
           std::strstr(path, "libEGL_mesa") || std::strstr(path, "libgallium");
}

using CloseFunction = int (*)(void*);

CloseFunction systemClose() {
    static const auto close = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "dlclose"));
    return close;
}

}  // namespace

extern "C" int dlclose(void* handle) {
    link_map* object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) == 0 && object && object->l_name &&
        isGraphicsDriver(object->l_name)) {
        // Opening it again with RTLD_NODELETE marks the object itself; this second handle is
        // closed at once, the mark stays.
        if (void* kept = dlopen(object->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) systemClose()(kept);
    }
    return systemClose()(handle);
}
