// Whether a frame is drawn: a frame whose picture is the one already on screen is skipped,
// unless the window system may have lost that picture or it was drawn too long ago.
#pragma once

#include <SFML/System/String.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "panel/sfml_compat.hpp"

// What the draw pass puts on screen. A text that the draw pass leaves out is empty here.
struct PanelPicture {
    bool displayOn = true;
    bool portOpen = false;
    sf::String statusText;
    sf::String readoutText;
    std::size_t view = 0;         // which view of the open port the glass shows
    std::uint64_t viewStamp = 0;  // that view's picture stamp
    bool noticeShown = false;     // a notice stands on the glass (a picture saved)
};

bool operator==(const PanelPicture& a, const PanelPicture& b);
bool operator!=(const PanelPicture& a, const PanelPicture& b);

// The picture that the draw pass makes in this state; the view counts only while the glass
// shows it, the notice only while the display is on.
PanelPicture panelPictureFor(bool displayOn, bool portOpen, const sf::String& statusText,
                             const sf::String& readoutText, std::size_t view = 0, std::uint64_t viewStamp = 0,
                             bool noticeShown = false);

// True for the events after which the window system may have dropped what the window
// showed: focus gained, a resize, the mouse entering. An uncovered window is not reported
// by the window library; the periodic redraw repairs it.
bool eventMayLosePicture(sfml_compat::WindowEvent event);

// A picture on screen is drawn again at least twice a second, whatever happens. Each of these
// draws costs about what one frame of a window that draws every frame costs.
inline constexpr std::chrono::milliseconds longestTimeBetweenDraws{500};

// The decision: draw when nothing was drawn yet, when the picture differs from the one on
// screen, when that one may have been lost, or when it was drawn longestTimeBetweenDraws ago.
bool frameNeedsDrawing(const std::optional<PanelPicture>& onScreen, const PanelPicture& current,
                       bool pictureMayBeLost, std::chrono::steady_clock::duration sinceLastDraw);

// Remembers the picture on screen and when it was drawn, with the time from its clock.
class RedrawPolicy {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RedrawPolicy(Clock clock = &std::chrono::steady_clock::now);

    // Whether this frame is to be drawn; if so, its picture counts as on screen from now on.
    bool drawThisFrame(const PanelPicture& current, bool pictureMayBeLost);

private:
    Clock clock;
    std::optional<PanelPicture> onScreen;
    std::chrono::steady_clock::time_point lastDraw;
};
