// The yardstick for the panel's cost at rest: a bare SFML window of the panel's size that
// draws one picture in every frame at 60 frames/s until it is asked to close.
// Usage: tqr350_bare_window [PICTURE]   (default medias/base_white.png, from the working folder)
#include <SFML/Graphics.hpp>
#include <iostream>
#include <string>

#include "panel/sfml_compat.hpp"

int main(int argc, char** argv) {
    const std::string picturePath = argc > 1 ? argv[1] : "medias/base_white.png";
    sf::RenderWindow window;
    sfml_compat::openWindow(window, 829, 603, 32, "bare SFML window");
    sf::Texture texture;
    if (!texture.loadFromFile(picturePath)) {
        std::cerr << "tqr350_bare_window: cannot load " << picturePath << std::endl;
        return 1;
    }
    const sf::Sprite picture(texture);
    window.setFramerateLimit(60);
    while (window.isOpen()) {
        sfml_compat::WindowEvent event{};
        while (sfml_compat::pollEvent(window, event))
            if (event == sfml_compat::WindowEvent::Closed) window.close();
        window.clear(sf::Color::Black);
        window.draw(picture);
        window.display();
    }
    return 0;
}
