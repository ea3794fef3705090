// The draw pass: the panel picture, then what stands on it in the current state.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <vector>

// The scene's objects that may be drawn over the panel picture.
enum class Overlay { ReadoutText, UnitText, StatusText, BlueButton, GreenButton };

// What is drawn over the panel picture, in drawing order.
std::vector<Overlay> overlaysFor(bool displayOn, bool portOpen);

struct PanelDrawables {
    const sf::Drawable& panelSprite;
    const sf::Drawable& blueButtonSprite;
    const sf::Drawable& greenButtonSprite;
    const sf::Drawable& statusText;
    const sf::Drawable& readoutText;
    const sf::Drawable& unitText;
    const sf::Drawable* footnote = nullptr;  // the source's line below the readout, if any
};

// Clears the window, draws the panel and its overlays, and shows the frame.
void drawPanel(sf::RenderWindow& window, const PanelDrawables& scene, bool displayOn, bool portOpen);
