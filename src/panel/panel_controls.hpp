// The panel's keys: eleven invisible regions over the panel picture, what a press on one does,
// and the keyboard keys that stand for them.
#pragma once

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Vector2.hpp>
#include <array>
#include <cstdint>
#include <string>

#include "panel/sfml_compat.hpp"

class LinkControl;

// A key of the panel: a rectangle with a position, a size and a fill colour; never drawn.
using PanelHitRegion = sf::RectangleShape;

// The keys, in the order a press tests them.
extern const PanelHitRegion padUpRegion;
extern const PanelHitRegion padDownRegion;
extern const PanelHitRegion padLeftRegion;
extern const PanelHitRegion padRightRegion;
extern const PanelHitRegion leftKeyRegion;
extern const PanelHitRegion rightKeyRegion;
extern const PanelHitRegion connectKeyRegion;
extern const PanelHitRegion disconnectKeyRegion;
extern const PanelHitRegion linkButtonRegion;
extern const PanelHitRegion displayButtonRegion;
extern const PanelHitRegion powerSwitchRegion;  // the rocker of POWER: the window's close

// Position in the port list of the port that a connect will use.
extern std::int32_t selectedPortIndex;

// The highest selectedPortIndex a press leaves: only the first eleven ports can be chosen.
inline constexpr std::int32_t highestPressedIndex = 10;

// While a port is open, the cross and PREV/NEXT work the glass: Left/Right step through its
// views (PreviousView, NextView), Up/Down go to the shown view (ViewUp, ViewDown).
enum class PanelAction {
    None,
    StepBack,
    StepForward,
    Connect,
    Disconnect,
    ToggleDisplay,
    CloseWindow,
    PreviousView,
    NextView,
    ViewUp,
    ViewDown,
    ToggleRelative,   // R
    ToggleHold,       // H where it pauses nothing
    ResetStatistics,  // Z
    ToggleLanes,      // L: the trend's lanes
    ToggleChannel1,   // 1 to 4: the trend shows or hides a channel
    ToggleChannel2,
    ToggleChannel3,
    ToggleChannel4,
    ToggleClockTime,  // T: the trend's clock times
    ScrollBack,       // PageUp: a held trend further back
    ScrollForward,    // PageDown: a held trend towards the moment held
    ExportStatistics  // E: the statistics into a file
};

// The keys of the glass that no panel key stands for (R, Z, L, 1-4, T, E, PageUp, PageDown),
// while a port is open; None for any other. H is the caller's: it may pause a replay instead.
// Only PageUp and PageDown act on a held key's repeats.
PanelAction glassKeyAction(const sfml_compat::KeyStroke& stroke, bool repeated);

// The first region, in test order, whose bounds contain the point (panel coordinates: the
// window's pixels at its first size); null if none.
const PanelHitRegion* hitRegionAt(sf::Vector2f point);

// What a press on the region does while a port is open or not, and while a lost port is
// waited for (then DISCONNECT and LINK end the wait, the other keys work as with no port
// open). A null region does nothing.
PanelAction panelActionFor(const PanelHitRegion* region, bool portOpen, bool waiting = false);

// The selection after a press with this action: stepped by one for the stepping actions,
// then kept within 0..highestPressedIndex whatever the action.
std::int32_t indexAfterPress(std::int32_t index, PanelAction action);

// The key of the panel that a keyboard key stands for; null for a key that stands for none.
// Up and Left: PREV; Down and Right: NEXT; Enter: CONNECT; Escape: DISCONNECT; Space: the
// LINK button; D: the DISPLAY button; Control+Q: POWER. A key with Control or Alt held stands
// for nothing, Control+Q aside.
const PanelHitRegion* regionForKey(const sfml_compat::KeyStroke& stroke);

// Whether a key press acts: a first press always, a repeat of a held key only when it steps
// through the list (repeats of the other keys would toggle or retry over and over).
bool keyPressActs(const PanelHitRegion* region, bool repeated);

// Tells a key's first press from the repeats that the window system sends while it is held.
class HeldKeys {
public:
    // True unless the key is held already; from now on it is.
    bool firstPress(sfml_compat::KeyboardKey key);
    void release(sfml_compat::KeyboardKey key);
    // For a lost focus, after which releases are not reported.
    void releaseAll();

private:
    std::array<bool, static_cast<std::size_t>(sfml_compat::KeyboardKey::Other) + 1> held{};
};

// The press step, for one mouse-button press: acts on the key under the cursor, the cursor
// mapped through the window's view, so that the keys follow the picture at any window size.
// Returns the action, for the caller to carry out the ones on the glass's views.
PanelAction runPressStep(LinkControl& link, sf::RenderWindow& window, const std::string& selectedPortName,
                         bool& displayOn);

// The key step, for one key press: acts as a press on the panel's key that it stands for. Keys
// of no panel key, while linked: H pauses or resumes the link where that means something (a
// replay) and is HOLD elsewhere; the others as glassKeyAction says. Returns the action, as
// the press step does.
PanelAction runKeyStep(LinkControl& link, sf::RenderWindow& window, const std::string& selectedPortName,
                       bool& displayOn, const sfml_compat::KeyStroke& stroke, bool repeated);
