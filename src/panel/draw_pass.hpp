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

// The part of the window (in the panel picture's pixels) that the glass's views, the line below
// them, their marks and a notice draw into while a port is open and the display on, with a
// margin: a frame that changes only the glass draws only this.
inline constexpr int glassAreaLeft = 160;
inline constexpr int glassAreaTop = 60;
inline constexpr int glassAreaWidth = 560;
inline constexpr int glassAreaHeight = 390;

struct PanelDrawables {
    const sf::Drawable& panelSprite;
    const sf::Drawable& blueButtonSprite;
    const sf::Drawable& greenButtonSprite;
    const sf::Drawable& statusText;
    const sf::Drawable& glassView;
    const sf::Drawable* footnote = nullptr;  // the source's line below the glass, if any
    const sf::Drawable* glassBackground = nullptr;  // the panel picture's piece under the glass area
};

// Clears the window, draws the panel and its overlays, then `extra` (a notice on the glass),
// hands the drawn frame to `beforeShow` (a picture of it to save), and shows the frame: with
// `show` when given, else with display().
void drawPanel(sf::RenderWindow& window, const PanelDrawables& scene, bool displayOn, bool portOpen,
               const sf::Drawable* extra = nullptr,
               const std::function<void(const sf::RenderWindow&)>& beforeShow = {},
               const std::function<void(sf::RenderWindow&)>& show = {});

// Draws over the last frame only the glass area of an open port's glass on the display: the
// panel picture's piece there, the glass's view, the footnote and `extra`. Shows nothing.
void drawGlassArea(sf::RenderTarget& target, const PanelDrawables& scene, const sf::Drawable* extra = nullptr);

// The same, clipped to a rectangle of window pixels (a view's inner part) that the target
// shows one to one: nothing beyond it is touched.
void drawGlassPart(sf::RenderTarget& target, const PanelDrawables& scene, const sf::Drawable* extra, int left, int top,
                   int width, int height);
