/*
 * Turns mouse and keyboard presses into actions on the link, the window, the display flag and the
 * port selection. A click or a key is first resolved to a region; pressRegion then asks
 * panelActionFor what that region means in the link's present state, carries out connecting,
 * disconnecting, the display and closing, and updates selectedPortIndex. The action is returned so
 * that the caller can do the rest, such as changing views. Regions are told apart by address, so a
 * copy of one would not be recognised.
 */
#include "panel/panel_controls.hpp"

#include <SFML/Window/Mouse.hpp>
#include <algorithm>
#include <array>

#include "serial/link_control.hpp"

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

// Each region is given as its top left corner, then its size: this one spans x 395 to 425 and y
// 430 to 455. No two of them overlap, so the test order in hitRegionAt does not affect which one
// is found; moving or enlarging one can change that.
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
const PanelHitRegion powerSwitchRegion = makeRegion({72.f, 452.f}, {40.f, 88.f});

std::int32_t selectedPortIndex = 0;

const PanelHitRegion* hitRegionAt(sf::Vector2f point) {
    // A region missing from this list cannot be hit with the mouse, though a keyboard key could
    // still reach it through regionForKey.
    static const std::array<const PanelHitRegion*, 11> testOrder{
        &padUpRegion,      &padDownRegion,       &padLeftRegion,    &padRightRegion,
        &leftKeyRegion,    &rightKeyRegion,      &connectKeyRegion, &disconnectKeyRegion,
        &linkButtonRegion, &displayButtonRegion, &powerSwitchRegion};
    for (const PanelHitRegion* region : testOrder)
        if (region->getGlobalBounds().contains(point)) return region;
    return nullptr;
}

PanelAction panelActionFor(const PanelHitRegion* region, bool portOpen, bool waiting) {
    if (region == nullptr) return PanelAction::None;
    // The two flags are kept apart further down: while a lost port is waited for, LINK
    // disconnects, but the CONNECT key still connects and the cross still steps through the ports.
    const bool linked = portOpen || waiting;
    if (region == &linkButtonRegion) return linked ? PanelAction::Disconnect : PanelAction::Connect;
    if (region == &displayButtonRegion) return PanelAction::ToggleDisplay;
    if (region == &powerSwitchRegion) return PanelAction::CloseWindow;
    if (region == &disconnectKeyRegion) return linked ? PanelAction::Disconnect : PanelAction::None;
    if (region == &connectKeyRegion) return portOpen ? PanelAction::None : PanelAction::Connect;
    // The regions with a meaning of their own have returned by now, leaving the cross and
    // PREV/NEXT. The last return of each branch takes what remains, so a new region without a test
    // above would act as NextView or StepForward.
    if (portOpen) {
        if (region == &padUpRegion) return PanelAction::ViewUp;
        if (region == &padDownRegion) return PanelAction::ViewDown;
        if (region == &padLeftRegion || region == &leftKeyRegion) return PanelAction::PreviousView;
        return PanelAction::NextView;
    }
    if (region == &padUpRegion || region == &padLeftRegion || region == &leftKeyRegion)
        return PanelAction::StepBack;
    return PanelAction::StepForward;
}

std::int32_t indexAfterPress(std::int32_t index, PanelAction action) {
    std::int64_t stepped = index;  // wide, so that a step never overflows
    if (action == PanelAction::StepBack) --stepped;
    if (action == PanelAction::StepForward) ++stepped;
    // At 10 a step forward gives 11 and is brought back to 10; at 0 a step back gives -1 and is
    // brought back to 0. An index of 25 becomes 10 even with None. The clamped value fits 32 bits,
    // so the cast loses nothing.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(stepped, 0, highestPressedIndex));
}

const PanelHitRegion* regionForKey(const sfml_compat::KeyStroke& stroke) {
    using Key = sfml_compat::KeyboardKey;
    // Must come before the line that turns away every Control key. Control+Alt+Q falls through to
    // it and stands for nothing.
    if (stroke.control && !stroke.alt && stroke.key == Key::Q) return &powerSwitchRegion;
    if (stroke.control || stroke.alt) return nullptr;
    switch (stroke.key) {
        case Key::Up: return &padUpRegion;
        case Key::Left: return &padLeftRegion;
        case Key::Down: return &padDownRegion;
        case Key::Right: return &padRightRegion;
        case Key::Enter: return &connectKeyRegion;
        case Key::Escape: return &disconnectKeyRegion;
        case Key::Space: return &linkButtonRegion;
        case Key::D: return &displayButtonRegion;
        default: return nullptr;
    }
}

bool keyPressActs(const PanelHitRegion* region, bool repeated) {
    if (region == nullptr) return false;
    // Only the cross is listed: regionForKey gives no keyboard key for PREV and NEXT themselves.
    // The port's state is not looked at, so with a port open a held arrow key repeats its view
    // action as well.
    const bool steps = region == &padUpRegion || region == &padDownRegion || region == &padLeftRegion ||
                       region == &padRightRegion;
    return !repeated || steps;
}

bool HeldKeys::firstPress(sfml_compat::KeyboardKey key) {
    // The key's value is the index, so it must lie within 0 to KeyboardKey::Other. The old state
    // is read before it is overwritten; every later call returns false until release or
    // releaseAll.
    bool& isHeld = held[static_cast<std::size_t>(key)];
    const bool first = !isHeld;
    isHeld = true;
    return first;
}

void HeldKeys::release(sfml_compat::KeyboardKey key) { held[static_cast<std::size_t>(key)] = false; }

// A key left marked as held would have its next real press taken for a repeat.
void HeldKeys::releaseAll() { held.fill(false); }

PanelAction glassKeyAction(const sfml_compat::KeyStroke& stroke, bool repeated) {
    using Key = sfml_compat::KeyboardKey;
    if (stroke.control || stroke.alt) return PanelAction::None;
    // The paging keys are settled before repeats are dropped, so that holding one keeps scrolling;
    // below that point a repeat would switch a setting back and forth.
    if (stroke.key == Key::PageUp) return PanelAction::ScrollBack;
    if (stroke.key == Key::PageDown) return PanelAction::ScrollForward;
    if (repeated) return PanelAction::None;
    switch (stroke.key) {
        case Key::R: return PanelAction::ToggleRelative;
        case Key::Z: return PanelAction::ResetStatistics;
        case Key::L: return PanelAction::ToggleLanes;
        case Key::Num1: return PanelAction::ToggleChannel1;
        case Key::Num2: return PanelAction::ToggleChannel2;
        case Key::Num3: return PanelAction::ToggleChannel3;
        case Key::Num4: return PanelAction::ToggleChannel4;
        case Key::T: return PanelAction::ToggleClockTime;
        case Key::E: return PanelAction::ExportStatistics;
        default: return PanelAction::None;
    }
}

namespace {

// What a press on the region does, as the panel's state allows; the selection is kept within
// the first eleven ports after every press.
PanelAction pressRegion(const PanelHitRegion* region, LinkControl& link, sf::RenderWindow& window,
                        const std::string& selectedPortName, bool& displayOn) {
    // The link's state is read once, before anything is changed, so a press that disconnects is
    // not judged again as one on a closed link.
    const PanelAction action = panelActionFor(region, link.isConnected(), link.isWaiting());
    switch (action) {
        case PanelAction::Connect: link.connect(selectedPortName); break;
        case PanelAction::Disconnect: link.disconnect(); break;
        case PanelAction::ToggleDisplay: displayOn = !displayOn; break;
        case PanelAction::CloseWindow: window.close(); break;
        default: break;  // the steps: below; the views: the caller's
    }
    // Runs for every action, None included, so even a click beside all the keys brings an index
    // above 10 back into range.
    selectedPortIndex = indexAfterPress(selectedPortIndex, action);
    return action;
}

}  // namespace

PanelAction runPressStep(LinkControl& link, sf::RenderWindow& window, const std::string& selectedPortName,
                         bool& displayOn) {
    const sf::Vector2f point = window.mapPixelToCoords(sf::Mouse::getPosition(window));
    // A click that hits nothing passes null on, which panelActionFor turns into None.
    return pressRegion(hitRegionAt(point), link, window, selectedPortName, displayOn);
}

PanelAction runKeyStep(LinkControl& link, sf::RenderWindow& window, const std::string& selectedPortName,
                       bool& displayOn, const sfml_compat::KeyStroke& stroke, bool repeated) {
    using Key = sfml_compat::KeyboardKey;
    // H is handled first because neither glassKeyAction nor regionForKey knows it. When pause()
    // returns true the link has dealt with the key and the caller gets None; otherwise the caller
    // is to toggle HOLD.
    if (stroke.key == Key::H && !stroke.control && !stroke.alt) {
        if (repeated || !link.isConnected()) return PanelAction::None;
        return link.pause() ? PanelAction::None : PanelAction::ToggleHold;
    }
    const PanelAction glassAction = glassKeyAction(stroke, repeated);
    // A key of the glass ends here even when not connected. Both steps rely on the glass keys and
    // the panel keys having none in common.
    if (glassAction != PanelAction::None) return link.isConnected() ? glassAction : PanelAction::None;
    const PanelHitRegion* region = regionForKey(stroke);
    // A key that stands for no region stops here, so unlike a click that misses it leaves
    // selectedPortIndex untouched.
    if (!keyPressActs(region, repeated)) return PanelAction::None;
    return pressRegion(region, link, window, selectedPortName, displayOn);
}
