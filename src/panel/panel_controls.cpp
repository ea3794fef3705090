#include "panel_controls.hpp"

#include <SFML/Window/Mouse.hpp>
#include <algorithm>
#include <array>

#include "port_keeper.hpp"

namespace {

// Green, spelled out: sf::Color::Green may not be constructed yet while these regions are.
PanelHitRegion makeRegion(sf::Vector2f position, sf::Vector2f size) {
    PanelHitRegion region;
    region.setSize(size);
    region.setPosition(position);
    region.setFillColor(sf::Color(0, 255, 0, 255));
    return region;
}

}  // namespace

const PanelHitRegion padUpRegion = makeRegion({395.f, 430.f}, {30.f, 25.f});
const PanelHitRegion padDownRegion = makeRegion({395.f, 485.f}, {30.f, 25.f});
const PanelHitRegion padLeftRegion = makeRegion({370.f, 457.f}, {30.f, 25.f});
const PanelHitRegion padRightRegion = makeRegion({420.f, 457.f}, {30.f, 25.f});
const PanelHitRegion leftKeyRegion = makeRegion({320.f, 450.f}, {35.f, 35.f});
const PanelHitRegion rightKeyRegion = makeRegion({460.f, 450.f}, {35.f, 35.f});
const PanelHitRegion connectKeyRegion = makeRegion({435.f, 515.f}, {30.f, 25.f});
const PanelHitRegion disconnectKeyRegion = makeRegion({355.f, 515.f}, {30.f, 25.f});
const PanelHitRegion linkButtonRegion = makeRegion({591.f, 26.f}, {40.f, 20.f});
const PanelHitRegion displayButtonRegion = makeRegion({641.f, 26.f}, {40.f, 20.f});

std::int32_t selectedPortIndex = 0;

const PanelHitRegion* hitRegionAt(sf::Vector2f point) {
    static const std::array<const PanelHitRegion*, 10> testOrder{
        &padUpRegion,   &padDownRegion,    &padLeftRegion,       &padRightRegion,   &leftKeyRegion,
        &rightKeyRegion, &connectKeyRegion, &disconnectKeyRegion, &linkButtonRegion, &displayButtonRegion};
    for (const PanelHitRegion* region : testOrder)
        if (region->getGlobalBounds().contains(point)) return region;
    return nullptr;
}

PanelAction panelActionFor(const PanelHitRegion* region, bool portOpen, bool waiting) {
    if (region == nullptr) return PanelAction::None;
    const bool linked = portOpen || waiting;
    if (region == &linkButtonRegion) return linked ? PanelAction::Disconnect : PanelAction::Connect;
    if (region == &displayButtonRegion) return PanelAction::ToggleDisplay;
    if (region == &disconnectKeyRegion) return linked ? PanelAction::Disconnect : PanelAction::None;
    // The remaining keys work only while no port is open.
    if (portOpen) return PanelAction::None;
    if (region == &connectKeyRegion) return PanelAction::Connect;
    if (region == &padUpRegion || region == &padLeftRegion || region == &leftKeyRegion)
        return PanelAction::StepBack;
    return PanelAction::StepForward;
}

std::int32_t indexAfterPress(std::int32_t index, PanelAction action) {
    std::int64_t stepped = index;  // wide, so that a step never overflows
    if (action == PanelAction::StepBack) --stepped;
    if (action == PanelAction::StepForward) ++stepped;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(stepped, 0, highestPressedIndex));
}

void runPressStep(PortKeeper& keeper, const sf::RenderWindow& window, const std::string& selectedPortName,
                  bool& displayOn) {
    const bool portOpen = keeper.isConnected();
    const sf::Vector2i cursor = sf::Mouse::getPosition(window);
    const sf::Vector2f point{static_cast<float>(cursor.x), static_cast<float>(cursor.y)};
    const PanelAction action = panelActionFor(hitRegionAt(point), portOpen, keeper.isWaiting());

    switch (action) {
        case PanelAction::Connect: keeper.connect(selectedPortName); break;
        case PanelAction::Disconnect: keeper.disconnect(); break;
        case PanelAction::ToggleDisplay: displayOn = !displayOn; break;
        case PanelAction::None:
        case PanelAction::StepBack:
        case PanelAction::StepForward: break;
    }
    selectedPortIndex = indexAfterPress(selectedPortIndex, action);
}
