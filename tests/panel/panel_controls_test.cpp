/*
 * Checks the chain that turns a mouse press or a key stroke into something the panel does. A
 * window pixel becomes a hit region through hitRegionAt, and a key stroke becomes the same kind of
 * region through regionForKey. panelActionFor then turns the region and the state of the port into
 * a PanelAction, which indexAfterPress applies to the index of the chosen port. The first tests
 * take these steps one by one as plain functions; the KeyStep tests run runKeyStep as a whole
 * against CountingLink, which stands in for the source and counts the calls it gets.
 */
#include "panel/panel_controls.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "serial/link_control.hpp"
#include "panel/status_line.hpp"

namespace {

// The region is held by address because hitRegionAt answers with a pointer, so the tests compare
// which object it is, not its shape. The rectangle is written out here and not read from the
// region: a region that moves or changes size fails until this table follows.
struct RegionCase {
    const char* name;
    const PanelHitRegion* region;
    float left, top, width, height;
};

// Where each key sits on the panel, in window pixels.
const RegionCase keys[] = {
    {"padUp", &padUpRegion, 395, 430, 30, 25},
    {"padDown", &padDownRegion, 395, 485, 30, 25},
    {"padLeft", &padLeftRegion, 370, 457, 30, 25},
    {"padRight", &padRightRegion, 420, 457, 30, 25},
    {"leftKey", &leftKeyRegion, 320, 450, 35, 35},
    {"rightKey", &rightKeyRegion, 460, 450, 35, 35},
    {"connectKey", &connectKeyRegion, 435, 515, 30, 25},
    {"disconnectKey", &disconnectKeyRegion, 355, 515, 30, 25},
    {"linkButton", &linkButtonRegion, 591, 26, 40, 20},
    {"displayButton", &displayButtonRegion, 641, 26, 40, 20},
};

// A key owns its left and top edge but not the pixel at left + width or top + height. padUp starts
// at 395 and is 30 wide, so column 424 is the last that hits it and 425 misses.
TEST(HitRegionAt, EachKeyCoversItsPixelsAndNoMore) {
    for (const RegionCase& key : keys) {
        SCOPED_TRACE(key.name);
        const float right = key.left + key.width - 1;  // last pixel column inside
        const float bottom = key.top + key.height - 1;
        for (const sf::Vector2f inside : {sf::Vector2f{key.left, key.top}, sf::Vector2f{right, key.top},
                                          sf::Vector2f{key.left, bottom}, sf::Vector2f{right, bottom}})
            EXPECT_EQ(hitRegionAt(inside), key.region) << inside.x << "," << inside.y;
        // Each point crosses one edge by a single pixel: left, top, right, then bottom. The check
        // asks only that the answer is not this key, so nullptr and another region would both
        // pass.
        for (const sf::Vector2f outside :
             {sf::Vector2f{key.left - 1, key.top}, sf::Vector2f{key.left, key.top - 1},
              sf::Vector2f{right + 1, bottom}, sf::Vector2f{right, bottom + 1}})
            EXPECT_NE(hitRegionAt(outside), key.region) << outside.x << "," << outside.y;
        EXPECT_EQ(key.region->getFillColor(), sf::Color::Green);
    }
}

TEST(HitRegionAt, PointsOnTheEdgesAndBetweenKeys) {
    struct Case {
        sf::Vector2f point;
        const PanelHitRegion* region;
    };
    // Fractions count: 424.9, 454.9 is still short of padUp's ends at 425 and 455. The point 410,
    // 470 is the middle of the cross, between padLeft's last column 399 and padRight's first, 420.
    // The point 636, 35 is in the gap between linkButton, which ends at column 630, and
    // displayButton, which starts at 641.
    for (const Case c : {Case{{424, 454}, &padUpRegion}, Case{{425, 454}, nullptr}, Case{{424, 455}, nullptr},
                         Case{{424.9f, 454.9f}, &padUpRegion}, Case{{410, 470}, nullptr},
                         Case{{0, 0}, nullptr}, Case{{-1, -1}, nullptr}, Case{{828, 602}, nullptr},
                         Case{{636, 35}, nullptr}, Case{{660, 35}, &displayButtonRegion}})
        EXPECT_EQ(hitRegionAt(c.point), c.region) << c.point.x << "," << c.point.y;
}

TEST(PanelActionFor, WhatEachKeyDoesWithAndWithoutAnOpenPortAndWhileWaiting) {
    struct Case {
        const PanelHitRegion* region;
        PanelAction closed;   // no port open
        PanelAction open;     // a port open
        PanelAction waiting;  // no port open, a lost one waited for
    };
    using A = PanelAction;
    // With no port open the pad and side keys step through the ports; with one open they change
    // the view. Waiting differs from closed in two rows only: disconnectKey and linkButton then
    // give Disconnect, so that the wait can be given up, while connectKey still gives Connect. A
    // null region, a press beside the keys, gives None in each state.
    const Case cases[] = {
        {&padUpRegion, A::StepBack, A::ViewUp, A::StepBack},
        {&padDownRegion, A::StepForward, A::ViewDown, A::StepForward},
        {&padLeftRegion, A::StepBack, A::PreviousView, A::StepBack},
        {&padRightRegion, A::StepForward, A::NextView, A::StepForward},
        {&leftKeyRegion, A::StepBack, A::PreviousView, A::StepBack},
        {&rightKeyRegion, A::StepForward, A::NextView, A::StepForward},
        {&connectKeyRegion, A::Connect, A::None, A::Connect},
        {&disconnectKeyRegion, A::None, A::Disconnect, A::Disconnect},
        {&linkButtonRegion, A::Connect, A::Disconnect, A::Disconnect},
        {&displayButtonRegion, A::ToggleDisplay, A::ToggleDisplay, A::ToggleDisplay},
        {nullptr, A::None, A::None, A::None},
    };
    for (const Case& c : cases) {
        // The third argument, waiting, is left out here and must default to false, or the closed
        // and open columns would not match.
        EXPECT_EQ(panelActionFor(c.region, false), c.closed) << static_cast<const void*>(c.region);
        EXPECT_EQ(panelActionFor(c.region, true), c.open) << static_cast<const void*>(c.region);
        EXPECT_EQ(panelActionFor(c.region, false, true), c.waiting) << static_cast<const void*>(c.region);
    }
}

TEST(IndexAfterPress, StepsByOneAndStaysWithinTheFirstElevenPorts) {
    struct Case {
        std::int32_t index;
        PanelAction action;
        std::int32_t after;
    };
    using A = PanelAction;
    // The result is brought into 0 to 10 whatever the action: -4 with None gives 0, and 42 with
    // Connect gives 10. The two extreme values need care about order: adding the step to
    // INT32_MAX, or taking it from INT32_MIN, in 32 bits would overflow, which is undefined for
    // signed integers.
    for (const Case c : {Case{0, A::StepBack, 0}, Case{3, A::StepBack, 2}, Case{3, A::StepForward, 4},
                         Case{9, A::StepForward, 10}, Case{10, A::StepForward, 10}, Case{5, A::None, 5},
                         Case{-4, A::None, 0}, Case{42, A::Connect, 10}, Case{42, A::ToggleDisplay, 10},
                         Case{INT32_MAX, A::StepForward, 10}, Case{INT32_MIN, A::StepBack, 0}})
        EXPECT_EQ(indexAfterPress(c.index, c.action), c.after)
            << c.index << " action " << static_cast<int>(c.action);
}

// indexAfterPress is not told how many ports there are, so from 1 it steps to 2 even though two
// ports end at index 1. buildStatusLine has the list and brings 2 back to 1, so code that looks up
// a port must use the selectedIndex of the line and not the pressed index.
TEST(IndexAfterPress, StepPastTheEndOfAShortListComesBackToItsLastEntry) {
    const PortList twoPorts{{"COM3", "USB Serial Port (COM3)"}, {"COM4", "USB Serial Port (COM4)"}};
    const std::int32_t pressed = indexAfterPress(1, PanelAction::StepForward);
    EXPECT_EQ(pressed, 2);
    const StatusLine line = buildStatusLine(twoPorts, pressed);
    EXPECT_EQ(line.selectedIndex, 1);
    EXPECT_EQ(line.selectedPortName, "COM4");
}

}  // namespace

namespace {

TEST(PowerSwitch, ItsRockerClosesTheWindowWithOrWithoutAnOpenPort) {
    for (const sf::Vector2f inside : {sf::Vector2f{72, 452}, sf::Vector2f{111, 539}, sf::Vector2f{92, 496}})
        EXPECT_EQ(hitRegionAt(inside), &powerSwitchRegion) << inside.x << "," << inside.y;
    // One pixel past the left, right and bottom edges. Together with the points above, this fixes
    // the rocker's columns at 72 to 111 and its last row at 539.
    for (const sf::Vector2f outside : {sf::Vector2f{71, 452}, sf::Vector2f{112, 500}, sf::Vector2f{92, 540}})
        EXPECT_EQ(hitRegionAt(outside), nullptr) << outside.x << "," << outside.y;
    EXPECT_EQ(panelActionFor(&powerSwitchRegion, false), PanelAction::CloseWindow);
    EXPECT_EQ(panelActionFor(&powerSwitchRegion, true), PanelAction::CloseWindow);
}

TEST(RegionForKey, EachKeyStandsForItsPanelKey) {
    using K = sfml_compat::KeyboardKey;
    struct Case {
        // The two flags after the key are control and alt, in that order, so {K::Q, true, false}
        // is Control+Q.
        sfml_compat::KeyStroke stroke;
        const PanelHitRegion* region;
    };
    // The whole stroke has to match, not just the key. Q needs Control and no Alt, while D stops
    // counting once Control is added and Enter once Alt is.
    const Case cases[] = {
        {{K::Up, false, false}, &padUpRegion},
        {{K::Left, false, false}, &padLeftRegion},
        {{K::Down, false, false}, &padDownRegion},
        {{K::Right, false, false}, &padRightRegion},
        {{K::Enter, false, false}, &connectKeyRegion},
        {{K::Escape, false, false}, &disconnectKeyRegion},
        {{K::Space, false, false}, &linkButtonRegion},
        {{K::D, false, false}, &displayButtonRegion},
        {{K::Q, true, false}, &powerSwitchRegion},
        {{K::Q, false, false}, nullptr},  // Q alone closes nothing
        {{K::Q, true, true}, nullptr},
        {{K::D, true, false}, nullptr},  // with Control or Alt a key stands for nothing
        {{K::Enter, false, true}, nullptr},
        {{K::Other, false, false}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regionForKey(c.stroke), c.region)
            << "key " << static_cast<int>(c.stroke.key) << " control " << c.stroke.control << " alt " << c.stroke.alt;
}

// HeldKeys remembers a key from its first press until release or releaseAll, each key on its own.
// If releaseAll left D behind, the next real press of D would pass for a repeat and do nothing.
TEST(KeyRepeat, OnlyTheSteppingKeysActOnRepeats) {
    HeldKeys held;
    using K = sfml_compat::KeyboardKey;
    EXPECT_TRUE(held.firstPress(K::Down));
    EXPECT_FALSE(held.firstPress(K::Down));  // the window system's repeat
    EXPECT_TRUE(held.firstPress(K::D));      // another key meanwhile
    held.release(K::Down);
    EXPECT_TRUE(held.firstPress(K::Down));
    held.releaseAll();  // focus lost: the release of D may never come
    EXPECT_TRUE(held.firstPress(K::D));

    for (const PanelHitRegion* stepping : {&padUpRegion, &padDownRegion, &padLeftRegion, &padRightRegion})
        EXPECT_TRUE(keyPressActs(stepping, true));
    // These keys switch something or close the window, so acting on repeats would undo and redo
    // the change for as long as the key is held.
    for (const PanelHitRegion* once : {&connectKeyRegion, &disconnectKeyRegion, &linkButtonRegion,
                                       &displayButtonRegion, &powerSwitchRegion}) {
        EXPECT_TRUE(keyPressActs(once, false));
        EXPECT_FALSE(keyPressActs(once, true));
    }
    // A key that stands for no region does nothing, even on its first press.
    EXPECT_FALSE(keyPressActs(nullptr, false));
}

}  // namespace

namespace {

// A source's keys as the replay has them: linked while playing, no wait for a port.
struct CountingLink : LinkControl {
    bool isConnected() const override { return linked; }
    bool isWaiting() const override { return false; }
    // Connecting and disconnecting are only counted and leave linked as it was. A test has to set
    // linked itself before it presses a key that needs a running source.
    void connect(const std::string&) override { ++connects; }
    void disconnect() override { ++disconnects; }
    // The call is counted before the answer, so pauses also rises when nothing can be paused. The
    // answer decides what H does next: on false runKeyStep returns ToggleHold, on true None.
    bool pause() override {
        ++pauses;
        return pausable;
    }
    bool linked = false;
    bool pausable = true;  // a replay; the serial port is not
    int connects = 0, disconnects = 0, pauses = 0;
};

TEST(KeyStep, EnterStartsEscapeStopsAndHPausesASource) {
    using Key = sfml_compat::KeyboardKey;
    sf::RenderWindow window;  // never opened: these keys do not touch it
    bool displayOn = true;
    CountingLink link;
    // Presses with Alt up and an empty port name, and drops the returned action; this test looks
    // at the counts in link instead.
    const auto press = [&](Key key, bool control = false, bool repeated = false) {
        runKeyStep(link, window, "", displayOn, sfml_compat::KeyStroke{key, control, false}, repeated);
    };
    press(Key::Escape);  // nothing to stop
    press(Key::Enter);
    EXPECT_EQ(link.connects, 1);
    link.linked = true;
    press(Key::Enter);  // already playing
    press(Key::H);
    press(Key::H, false, true);  // a held H does not toggle over and over
    press(Key::H, true);         // nor Control+H
    EXPECT_EQ(link.pauses, 1);
    // The counts below cover the whole sequence. They are still 1 each because the first Escape,
    // with nothing linked, and the second Enter, while linked, did not reach the link.
    press(Key::Escape);
    EXPECT_EQ(link.connects, 1);
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_TRUE(displayOn);
}

TEST(KeyStep, RHAndZActOnTheGlassWhileLinkedHPausingWhatPauses) {
    using Key = sfml_compat::KeyboardKey;
    sf::RenderWindow window;
    bool displayOn = true;
    CountingLink link;
    link.pausable = false;  // the serial port
    const auto press = [&](Key key, bool control = false, bool repeated = false) {
        return runKeyStep(link, window, "", displayOn, sfml_compat::KeyStroke{key, control, false}, repeated);
    };
    // With nothing linked H must not even try to pause; the count at the end of the test would
    // show it.
    for (Key key : {Key::R, Key::H, Key::Z}) EXPECT_EQ(press(key), PanelAction::None);  // nothing linked
    link.linked = true;
    EXPECT_EQ(press(Key::R), PanelAction::ToggleRelative);
    EXPECT_EQ(press(Key::Z), PanelAction::ResetStatistics);
    EXPECT_EQ(press(Key::H), PanelAction::ToggleHold);
    EXPECT_EQ(press(Key::H, false, true), PanelAction::None);  // held down
    EXPECT_EQ(press(Key::R, true), PanelAction::None);         // Control+R
    link.pausable = true;                                      // a replay: H pauses it
    EXPECT_EQ(press(Key::H), PanelAction::None);
    // Two calls: the first plain H while linked, which was refused and became a hold, and this
    // last one. The H before linking and the repeated H added none.
    EXPECT_EQ(link.pauses, 2);
}

TEST(KeyStep, TheTrendsKeysAndEActWhileLinkedOnlyPageUpAndDownOnRepeats) {
    using Key = sfml_compat::KeyboardKey;
    sf::RenderWindow window;
    bool displayOn = true;
    CountingLink link;
    link.pausable = false;
    const auto press = [&](Key key, bool control = false, bool repeated = false) {
        return runKeyStep(link, window, "", displayOn, sfml_compat::KeyStroke{key, control, false}, repeated);
    };
    const std::pair<Key, PanelAction> keys[] = {
        {Key::L, PanelAction::ToggleLanes},         {Key::Num1, PanelAction::ToggleChannel1},
        {Key::Num2, PanelAction::ToggleChannel2},   {Key::Num3, PanelAction::ToggleChannel3},
        {Key::Num4, PanelAction::ToggleChannel4},   {Key::T, PanelAction::ToggleClockTime},
        {Key::PageUp, PanelAction::ScrollBack},     {Key::PageDown, PanelAction::ScrollForward},
        {Key::E, PanelAction::ExportStatistics},
    };
    // linked is still false here, so the same keys that act below must give None first.
    for (const auto& [key, action] : keys) EXPECT_EQ(press(key), PanelAction::None) << "nothing linked";
    link.linked = true;
    for (const auto& [key, action] : keys) {
        // Scrolling is the one thing here that should go on while the key is held. The other keys
        // switch something or write a file, so a repeat gives None.
        const bool scrolls = key == Key::PageUp || key == Key::PageDown;
        EXPECT_EQ(press(key), action);
        EXPECT_EQ(press(key, false, true), scrolls ? action : PanelAction::None) << "held down";
        EXPECT_EQ(press(key, true), PanelAction::None) << "with Control";
    }
    // None of these strokes, linked or not, may start or stop the source.
    EXPECT_EQ(link.connects + link.disconnects, 0);
}

}  // namespace
