// The panel's keys: ten invisible regions over the panel picture, and what a press does.
#pragma once

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Vector2.hpp>
#include <cstdint>
#include <string>

class PortKeeper;

// A key of the panel: a rectangle with a position, a size and a fill colour; never drawn.
using PanelHitRegion = sf::RectangleShape;

// The ten keys, in the order a press tests them.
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

// Position in the port list of the port that a connect will use.
extern std::int32_t selectedPortIndex;

// The highest selectedPortIndex a press leaves: only the first eleven ports can be chosen.
inline constexpr std::int32_t highestPressedIndex = 10;

enum class PanelAction { None, StepBack, StepForward, Connect, Disconnect, ToggleDisplay };

// The first region, in test order, whose bounds contain the point (window pixels); null if none.
const PanelHitRegion* hitRegionAt(sf::Vector2f point);

// What a press on the region does while a port is open or not, and while a lost port is
// waited for (then DISCONNECT and LINK end the wait, the other keys work as with no port
// open). A null region does nothing.
PanelAction panelActionFor(const PanelHitRegion* region, bool portOpen, bool waiting = false);

// The selection after a press with this action: stepped by one for the stepping actions,
// then kept within 0..highestPressedIndex whatever the action.
std::int32_t indexAfterPress(std::int32_t index, PanelAction action);

// The press step, for one mouse-button press: acts on the key under the cursor.
void runPressStep(PortKeeper& keeper, const sf::RenderWindow& window, const std::string& selectedPortName,
                  bool& displayOn);
