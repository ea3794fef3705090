// Everything that differs between SFML 3 and SFML 2.5/2.6, in one place. The rest of the
// program is written to SFML 3's API and calls these where the two disagree.
#pragma once

#include <SFML/Graphics.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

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

// The width and height of a rectangle.
inline sf::Vector2f rectSize(const sf::FloatRect& rect) {
#if SFML_VERSION_MAJOR >= 3
    return rect.size;
#else
    return {rect.width, rect.height};
#endif
}

// The top left corner of a rectangle.
inline sf::Vector2f rectPosition(const sf::FloatRect& rect) {
#if SFML_VERSION_MAJOR >= 3
    return rect.position;
#else
    return {rect.left, rect.top};
#endif
}

// The window's icon (on X11 _NET_WM_ICON), from a loaded picture.
inline void setWindowIcon(sf::Window& window, const sf::Image& icon) {
#if SFML_VERSION_MAJOR >= 3
    window.setIcon(icon.getSize(), icon.getPixelsPtr());
#else
    window.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
#endif
}

// A rectangle from its top-left corner and its size.
inline sf::FloatRect makeRect(sf::Vector2f position, sf::Vector2f size) {
#if SFML_VERSION_MAJOR >= 3
    return sf::FloatRect(position, size);
#else
    return sf::FloatRect(position.x, position.y, size.x, size.y);
#endif
}

inline sf::IntRect makeIntRect(sf::Vector2i position, sf::Vector2i size) {
#if SFML_VERSION_MAJOR >= 3
    return sf::IntRect(position, size);
#else
    return sf::IntRect(position.x, position.y, size.x, size.y);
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
enum class WindowEvent {
    Closed,
    MouseButtonPressed,
    FocusGained,
    Resized,
    MouseEntered,
    MouseMoved,
    MouseLeft,
    KeyPressed,
    KeyReleased,
    TextEntered,  // a character typed (the setup view's text fields)
    FocusLost,
    Other
};

// The keyboard keys the panel answers to; every other key is Other. Enter stands for both
// Enter keys (SFML reports the keypad's as Enter too).
// Print is known to SFML 3 only (by its scancode); SFML 2.5 reports it as no key.
enum class KeyboardKey {
    Up, Down, Left, Right, Enter, Escape, Space, D, H, Q, P, R, S, W, Z, Backspace, Print,
    L, T, E, Num1, Num2, Num3, Num4, PageUp, PageDown,  // the trend's keys and E
    Other
};

// A key event: the key and whether Control or Alt was held.
struct KeyStroke {
    KeyboardKey key = KeyboardKey::Other;
    bool control = false;
    bool alt = false;
    char32_t character = 0;  // TextEntered: the character typed
};

#if SFML_VERSION_MAJOR >= 3
inline KeyboardKey keyboardKeyOf(sf::Keyboard::Key code) {
    using K = sf::Keyboard::Key;
    switch (code) {
        case K::Up: return KeyboardKey::Up;
        case K::Down: return KeyboardKey::Down;
        case K::Left: return KeyboardKey::Left;
        case K::Right: return KeyboardKey::Right;
        case K::Enter: return KeyboardKey::Enter;
        case K::Escape: return KeyboardKey::Escape;
        case K::Space: return KeyboardKey::Space;
        case K::D: return KeyboardKey::D;
        case K::H: return KeyboardKey::H;
        case K::Q: return KeyboardKey::Q;
        case K::P: return KeyboardKey::P;
        case K::R: return KeyboardKey::R;
        case K::S: return KeyboardKey::S;
        case K::W: return KeyboardKey::W;
        case K::Z: return KeyboardKey::Z;
        case K::Backspace: return KeyboardKey::Backspace;
        case K::L: return KeyboardKey::L;
        case K::T: return KeyboardKey::T;
        case K::E: return KeyboardKey::E;
        case K::Num1: case K::Numpad1: return KeyboardKey::Num1;
        case K::Num2: case K::Numpad2: return KeyboardKey::Num2;
        case K::Num3: case K::Numpad3: return KeyboardKey::Num3;
        case K::Num4: case K::Numpad4: return KeyboardKey::Num4;
        case K::PageUp: return KeyboardKey::PageUp;
        case K::PageDown: return KeyboardKey::PageDown;
        default: return KeyboardKey::Other;
    }
}

template <typename KeyEvent>
KeyStroke keyStrokeOf(const KeyEvent& event) {
    const KeyboardKey key =
        event.scancode == sf::Keyboard::Scan::PrintScreen ? KeyboardKey::Print : keyboardKeyOf(event.code);
    return KeyStroke{key, event.control, event.alt};
}
#else
inline KeyboardKey keyboardKeyOf(sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Up: return KeyboardKey::Up;
        case sf::Keyboard::Down: return KeyboardKey::Down;
        case sf::Keyboard::Left: return KeyboardKey::Left;
        case sf::Keyboard::Right: return KeyboardKey::Right;
        case sf::Keyboard::Return: return KeyboardKey::Enter;
        case sf::Keyboard::Escape: return KeyboardKey::Escape;
        case sf::Keyboard::Space: return KeyboardKey::Space;
        case sf::Keyboard::D: return KeyboardKey::D;
        case sf::Keyboard::H: return KeyboardKey::H;
        case sf::Keyboard::Q: return KeyboardKey::Q;
        case sf::Keyboard::P: return KeyboardKey::P;
        case sf::Keyboard::R: return KeyboardKey::R;
        case sf::Keyboard::S: return KeyboardKey::S;
        case sf::Keyboard::W: return KeyboardKey::W;
        case sf::Keyboard::Z: return KeyboardKey::Z;
        case sf::Keyboard::BackSpace: return KeyboardKey::Backspace;
        case sf::Keyboard::L: return KeyboardKey::L;
        case sf::Keyboard::T: return KeyboardKey::T;
        case sf::Keyboard::E: return KeyboardKey::E;
        case sf::Keyboard::Num1: case sf::Keyboard::Numpad1: return KeyboardKey::Num1;
        case sf::Keyboard::Num2: case sf::Keyboard::Numpad2: return KeyboardKey::Num2;
        case sf::Keyboard::Num3: case sf::Keyboard::Numpad3: return KeyboardKey::Num3;
        case sf::Keyboard::Num4: case sf::Keyboard::Numpad4: return KeyboardKey::Num4;
        case sf::Keyboard::PageUp: return KeyboardKey::PageUp;
        case sf::Keyboard::PageDown: return KeyboardKey::PageDown;
        default: return KeyboardKey::Other;
    }
}

inline KeyStroke keyStrokeOf(const sf::Event::KeyEvent& event) {
    return KeyStroke{keyboardKeyOf(event.code), event.control, event.alt};
}
#endif

// Takes the next pending event, if any, and says which kind it is; for a key event, also
// which key (key is left as it was for the other kinds).
inline bool pollEvent(sf::RenderWindow& window, WindowEvent& kind, KeyStroke& key) {
#if SFML_VERSION_MAJOR >= 3
    const std::optional<sf::Event> event = window.pollEvent();
    if (!event) return false;
    if (event->is<sf::Event::Closed>()) kind = WindowEvent::Closed;
    else if (event->is<sf::Event::MouseButtonPressed>()) kind = WindowEvent::MouseButtonPressed;
    else if (event->is<sf::Event::FocusGained>()) kind = WindowEvent::FocusGained;
    else if (event->is<sf::Event::Resized>()) kind = WindowEvent::Resized;
    else if (event->is<sf::Event::MouseEntered>()) kind = WindowEvent::MouseEntered;
    else if (event->is<sf::Event::MouseMoved>()) kind = WindowEvent::MouseMoved;
    else if (event->is<sf::Event::MouseLeft>()) kind = WindowEvent::MouseLeft;
    else if (event->is<sf::Event::FocusLost>()) kind = WindowEvent::FocusLost;
    else if (const auto* pressed = event->getIf<sf::Event::KeyPressed>()) {
        kind = WindowEvent::KeyPressed;
        key = keyStrokeOf(*pressed);
    } else if (const auto* released = event->getIf<sf::Event::KeyReleased>()) {
        kind = WindowEvent::KeyReleased;
        key = keyStrokeOf(*released);
    } else if (const auto* typed = event->getIf<sf::Event::TextEntered>()) {
        kind = WindowEvent::TextEntered;
        key = KeyStroke{};
        key.character = typed->unicode;
    } else kind = WindowEvent::Other;
    return true;
#else
    sf::Event event{};
    if (!window.pollEvent(event)) return false;
    if (event.type == sf::Event::Closed) kind = WindowEvent::Closed;
    else if (event.type == sf::Event::MouseButtonPressed) kind = WindowEvent::MouseButtonPressed;
    else if (event.type == sf::Event::GainedFocus) kind = WindowEvent::FocusGained;
    else if (event.type == sf::Event::Resized) kind = WindowEvent::Resized;
    else if (event.type == sf::Event::MouseEntered) kind = WindowEvent::MouseEntered;
    else if (event.type == sf::Event::MouseMoved) kind = WindowEvent::MouseMoved;
    else if (event.type == sf::Event::MouseLeft) kind = WindowEvent::MouseLeft;
    else if (event.type == sf::Event::LostFocus) kind = WindowEvent::FocusLost;
    else if (event.type == sf::Event::KeyPressed || event.type == sf::Event::KeyReleased) {
        kind = event.type == sf::Event::KeyPressed ? WindowEvent::KeyPressed : WindowEvent::KeyReleased;
        key = keyStrokeOf(event.key);
    } else if (event.type == sf::Event::TextEntered) {
        kind = WindowEvent::TextEntered;
        key = KeyStroke{};
        key.character = event.text.unicode;
    } else kind = WindowEvent::Other;
    return true;
#endif
}

// A handle as a number: an X11 window id as it is, a Windows window's address.
template <typename Handle>
std::uintptr_t handleNumber(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>) return reinterpret_cast<std::uintptr_t>(handle);
    else return static_cast<std::uintptr_t>(handle);
}

// The window system's handle of the window, as a number.
inline std::uintptr_t windowHandleNumber(const sf::Window& window) {
#if SFML_VERSION_MAJOR >= 3
    return handleNumber(window.getNativeHandle());
#else
    return handleNumber(window.getSystemHandle());
#endif
}

// The same, for a caller that does not look at keys.
inline bool pollEvent(sf::RenderWindow& window, WindowEvent& kind) {
    KeyStroke ignored;
    return pollEvent(window, kind, ignored);
}

// What the window's back buffer holds now: call it after drawing a frame, before display().
inline sf::Image captureWindow(const sf::RenderWindow& window) {
    const sf::Vector2u size = window.getSize();
#if SFML_VERSION_MAJOR >= 3
    sf::Texture texture(size);
#else
    sf::Texture texture;
    if (!texture.create(size.x, size.y)) return {};
#endif
    texture.update(window);
    return texture.copyToImage();
}

// Writes the image to the file, its format chosen by the file's extension.
inline bool saveImage(const sf::Image& image, const std::filesystem::path& path) {
#if SFML_VERSION_MAJOR >= 3
    return image.saveToFile(path);
#else
    return image.saveToFile(path.string());  // SFML 2 takes the name in the system's code page
#endif
}

}  // namespace sfml_compat
