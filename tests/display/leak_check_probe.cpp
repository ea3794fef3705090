// Draws one frame in a window as the panel does, so that the OpenGL driver makes the
// allocations it keeps until exit, then runs the panel's leak check. With the argument
// "leak" it first loses a block of its own, which the check must report, alone. With
// "unload" it only closes Mesa's GLX library, as libglvnd does, and says whether it stayed
// loaded (the sanitizer build keeps the driver's names for the check).
#include <SFML/Graphics.hpp>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "app/leak_check.hpp"
#include "panel/sfml_compat.hpp"

namespace {

char* volatile lastBlock = nullptr;

// Out of line, so that the report names it.
[[gnu::noinline]] void loseOneBlock() {
    lastBlock = new char[64];
    lastBlock = nullptr;
}

}  // namespace

// Loads and closes the vendor library through the dlclose that another library finds.
bool driverStaysLoadedAfterItsLastClose() {
    const char* const name = "libGLX_mesa.so.0";
    void* driver = dlopen(name, RTLD_NOW);
    if (!driver) return false;
    const auto close = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "dlclose"));
    close(driver);
    return dlopen(name, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "unload") == 0) {
        std::puts(driverStaysLoadedAfterItsLastClose() ? "driver stayed loaded" : "driver unloaded");
        return 0;
    }
    const bool leak = argc == 2 && std::strcmp(argv[1], "leak") == 0;
    {
        sf::RenderWindow window;
        sfml_compat::openWindow(window, 200, 100, 32, "leak check probe");
        const sf::RectangleShape square({50.f, 50.f});
        window.clear();
        window.draw(square);
        window.display();
        if (leak) loseOneBlock();
    }
    checkLeaksWhileLibrariesAreLoaded();
    return 0;
}
