// The draw pass: the panel picture, then what stands on it in the current state.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <functional>
#include <vector>

// The scene's objects that may be drawn over the panel picture.
// GlassView: the view of the open port that the view set shows (the readout, the trend...).
enum class Overlay { GlassView, StatusText, BlueButton, GreenButton };

// What is drawn over the panel picture, in drawing order.
std::vector<Overlay> overlaysFor(bool displayOn, bool portOpen);

struct PanelDrawables {
    const sf::Drawable& panelSprite;
    const sf::Drawable& blueButtonSprite;
    const sf::Drawable& greenButtonSprite;
    const sf::Drawable& statusText;
    const sf::Drawable& glassView;
    const sf::Drawable* footnote = nullptr;  // the source's line below the glass, if any
};

// Clears the window, draws the panel and its overlays, then `extra` (a notice on the glass),
// hands the drawn frame to `beforeShow` (a picture of it to save), and shows the frame.
void drawPanel(sf::RenderWindow& window, const PanelDrawables& scene, bool displayOn, bool portOpen,
               const sf::Drawable* extra = nullptr,
               const std::function<void(const sf::RenderWindow&)>& beforeShow = {});
