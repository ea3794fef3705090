// Everything that differs between SFML 3 and SFML 2.5/2.6, in one place. The rest of the
// program is written to SFML 3's API and calls these where the two disagree.
#pragma once

#include <SFML/Graphics.hpp>
#include <string>

#if SFML_VERSION_MAJOR >= 3
#include <optional>
#endif

namespace sfml_compat {

// The size of the desktop, in pixels.
inline sf::Vector2i desktopSize() {
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
#if SFML_VERSION_MAJOR >= 3
    return sf::Vector2i(desktop.size);
#else
    return sf::Vector2i(static_cast<int>(desktop.width), static_cast<int>(desktop.height));
#endif
}

inline void openWindow(sf::RenderWindow& window, unsigned width, unsigned height, unsigned bitsPerPixel,
                       const sf::String& title) {
#if SFML_VERSION_MAJOR >= 3
    window.create(sf::VideoMode({width, height}, bitsPerPixel), title, sf::Style::Default,
                  sf::State::Windowed, sf::ContextSettings{});
    // SFML 3.0 opens a window at the screen's size less half the window's, mostly off the
    // screen wherever no window manager places it: centre it, as SFML 2 does.
    window.setPosition((desktopSize() - sf::Vector2i(window.getSize())) / 2);
#else
    window.create(sf::VideoMode(width, height, bitsPerPixel), title, sf::Style::Default,
                  sf::ContextSettings{});
#endif
}

inline bool openFont(sf::Font& font, const std::string& path) {
#if SFML_VERSION_MAJOR >= 3
    return font.openFromFile(path);
#else
    return font.loadFromFile(path);
#endif
}

// A text bound to its font, with an empty string and the default size.
inline sf::Text makeText(const sf::Font& font) {
#if SFML_VERSION_MAJOR >= 3
    return sf::Text(font);
#else
    return sf::Text(sf::String(), font);
#endif
}

// The window events the panel tells apart; every other kind is Other.
enum class WindowEvent { Closed, MouseButtonPressed, FocusGained, Resized, MouseEntered, Other };

// Takes the next pending event, if any, and says which kind it is.
inline bool pollEvent(sf::RenderWindow& window, WindowEvent& kind) {
#if SFML_VERSION_MAJOR >= 3
    const std::optional<sf::Event> event = window.pollEvent();
    if (!event) return false;
    if (event->is<sf::Event::Closed>()) kind = WindowEvent::Closed;
    else if (event->is<sf::Event::MouseButtonPressed>()) kind = WindowEvent::MouseButtonPressed;
    else if (event->is<sf::Event::FocusGained>()) kind = WindowEvent::FocusGained;
    else if (event->is<sf::Event::Resized>()) kind = WindowEvent::Resized;
    else if (event->is<sf::Event::MouseEntered>()) kind = WindowEvent::MouseEntered;
    else kind = WindowEvent::Other;
    return true;
#else
    sf::Event event{};
    if (!window.pollEvent(event)) return false;
    if (event.type == sf::Event::Closed) kind = WindowEvent::Closed;
    else if (event.type == sf::Event::MouseButtonPressed) kind = WindowEvent::MouseButtonPressed;
    else if (event.type == sf::Event::GainedFocus) kind = WindowEvent::FocusGained;
    else if (event.type == sf::Event::Resized) kind = WindowEvent::Resized;
    else if (event.type == sf::Event::MouseEntered) kind = WindowEvent::MouseEntered;
    else kind = WindowEvent::Other;
    return true;
#endif
}

}  // namespace sfml_compat
