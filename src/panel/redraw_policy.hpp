// Whether a frame is drawn: a frame whose picture is the one already on screen is skipped,
// unless the window system may have lost that picture. Nothing is drawn again only because
// time passed: what changes with time alone (a trend's scroll, a notice's end) changes the
// picture, and the frame loop wakes for it when it falls due.
#pragma once

#include <SFML/System/String.hpp>
#include <cstddef>
#include <cstdint>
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
// by the window library; the frame loop's wait reports it (WindowWait::takeExposed).
bool eventMayLosePicture(sfml_compat::WindowEvent event);

// The decision: draw when nothing was drawn yet, when the picture differs from the one on
// screen, or when that one may have been lost.
bool frameNeedsDrawing(const std::optional<PanelPicture>& onScreen, const PanelPicture& current,
                       bool pictureMayBeLost);

// Remembers the picture on screen.
class RedrawPolicy {
public:
    // Whether this picture is still to be drawn.
    bool needsDrawing(const PanelPicture& current, bool pictureMayBeLost) const {
        return frameNeedsDrawing(onScreen, current, pictureMayBeLost);
    }
    // The picture is on screen from now on.
    void drawn(const PanelPicture& current) { onScreen = current; }

private:
    std::optional<PanelPicture> onScreen;
};
