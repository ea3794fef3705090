// The leak check of a build with AddressSanitizer, run once the window is closed rather than
// at exit. At exit SFML closes the X display, and Mesa then unloads its OpenGL driver
// (swrast_dri.so): the two blocks that the driver allocates on the first draw and keeps
// lose the name of their module, so the suppressions by library in tests/lsan.supp cannot
// name them and the report depends on what is mapped at that address by then. Before exit
// every library is still loaded, and a leak of ours is reported as it always was. (The
// sanitizer build also keeps the driver mapped once it is closed: src/panel/linux/gl_driver_kept_linux.cpp.)
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TQR350_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQR350_LEAK_CHECK 1
#endif
#endif

#ifdef TQR350_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// Reports the leaks now, ending the process with LeakSanitizer's exit code when there are
// any; the check at exit then does not run again. Does nothing in other builds.
inline void checkLeaksWhileLibrariesAreLoaded() {
#ifdef TQR350_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}
