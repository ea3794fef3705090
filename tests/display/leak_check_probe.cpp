// Draws one frame in a window as the panel does, so that the OpenGL driver makes the
// allocations it keeps until exit, then runs the panel's leak check. With the argument
// "leak" it first loses a block of its own, which the check must report, alone.
#include <SFML/Graphics.hpp>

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

int main(int argc, char** argv) {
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
