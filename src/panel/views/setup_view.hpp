// The setup view: the program's settings on the glass, over whatever it shows. S or the SETUP
// key opens and closes it; Up/Down choose an item, Left/Right change a choice, Enter edits a
// text (typed on the keyboard, Enter takes it, Escape leaves it as it was), Escape leaves the
// view. A refused value stays on the glass with its reason; nothing changed.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/System/Vector2.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/panel_choices.hpp"
#include "panel/sfml_compat.hpp"

// The SETUP key of the panel picture, left of PORT SELECT: a click opens and closes the view.
bool onSetupKey(sf::Vector2f point);

class SetupView : public sf::Drawable {
public:
    // Both stay owned by the caller.
    SetupView(PanelChoices& choices, const sf::Font& font) : choices(choices), font(font) {}

    bool isOpen() const { return open; }
    void toggle();
    bool editing() const { return isEditing; }

    // A key press while open (the caller sends it nothing else then, Control+Q aside).
    void press(const sfml_compat::KeyStroke& key);
    // A character typed while open: only a text being edited takes it.
    void type(char32_t character);
    // A click on the glass while open: on an item, chooses it; on the chosen choice item, steps it.
    void clickAt(sf::Vector2f point);

    // Each frame while open: takes up what changed by itself (the publisher's link, say).
    void refresh();

    std::size_t selectedItem() const { return selected; }
    // Changes whenever what the view draws changes.
    std::uint64_t pictureStamp() const { return changes; }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;
    void reload();
    void step(int direction);
    void startOrTakeEdit();
    void said(const std::string& reason, const std::string& done);

    PanelChoices& choices;
    const sf::Font& font;
    std::vector<SetupItem> items;
    std::size_t selected = 0;
    bool open = false;
    bool isEditing = false;
    std::string edited;   // UTF-8
    std::string message;  // the last refusal, or what was taken
    bool refused = false;
    std::uint64_t changes = 0;
};
