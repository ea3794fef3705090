/*
 * Empties the window's event queue once per frame and turns it into actions on the source, the
 * views and the setup view. Presses are offered to the setup view and the choices first; what they
 * leave goes through the panel's key step, whose resulting action is then applied to the open
 * port's glass. Work that is not done here, such as saving a picture, is returned as flags that
 * add up over all the events of the frame.
 */
#include "panel/frame_input.hpp"

#include <SFML/Window/Mouse.hpp>
#include <optional>

#include "panel/redraw_policy.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/window_fit.hpp"

namespace {

// Passes the current mode on to both views, so it has to be called after modes has changed.
void holdViews(PortGlass& glass) {
    glass.trend.hold(glass.modes.held());
    glass.statistics.hold(glass.modes.held());
}

// The glass's part of a press: the views step, the shown view takes Up and Down, R, H and Z
// act on the modes and the statistics, and a connect starts from the readout with a fresh
// memory, live and absolute.
void applyToViews(PanelAction action, PortGlass& glass) {
    switch (action) {
        case PanelAction::ToggleRelative:
            glass.modes.toggleRelative();
            break;
        case PanelAction::ToggleHold:
            glass.modes.toggleHold();
            holdViews(glass);
            break;
        case PanelAction::ResetStatistics:
            glass.measures.reset();
            holdViews(glass);  // a held table shows the reset too
            break;
        case PanelAction::ToggleLanes: glass.trend.toggleLanes(); break;
        case PanelAction::ToggleChannel1:
        case PanelAction::ToggleChannel2:
        case PanelAction::ToggleChannel3:
        case PanelAction::ToggleChannel4:
            // Counts on the four channel actions being consecutive in the enum: ToggleChannel1
            // gives index 0 and ToggleChannel4 gives 3.
            glass.trend.toggleChannel(static_cast<std::size_t>(action) -
                                      static_cast<std::size_t>(PanelAction::ToggleChannel1));
            break;
        case PanelAction::ToggleClockTime: glass.trend.toggleClockTime(); break;
        case PanelAction::ScrollBack: glass.trend.scrollBack(); break;
        case PanelAction::ScrollForward: glass.trend.scrollForward(); break;
        case PanelAction::PreviousView: glass.views.previous(); break;
        case PanelAction::NextView: glass.views.next(); break;
        case PanelAction::ViewUp: glass.views.current().stepUp(); break;
        case PanelAction::ViewDown: glass.views.current().stepDown(); break;
        case PanelAction::Connect:
            glass.views.showFirst();
            glass.history.clear();
            glass.lines.clear();
            glass.modes.clear();
            // Comes after modes.clear(), so that the views take over the cleared hold state and
            // not the old one.
            holdViews(glass);
            break;
        default: break;
    }
}

bool asksForPicture(const sfml_compat::KeyStroke& key, bool firstPress) {
    using Key = sfml_compat::KeyboardKey;
    // Only the first press counts, so holding P asks for one picture and not one for each key
    // repeat.
    return firstPress && !key.control && !key.alt && (key.key == Key::P || key.key == Key::Print);
}


}  // namespace

FrameRequests handleEvents(sf::RenderWindow& window, ReadingSource& source, bool& displayOn, HeldKeys& heldKeys,
                           PortGlass& portGlass, ChoiceGlass& extras) {
    FrameRequests requests;
    sfml_compat::WindowEvent event{};
    sfml_compat::KeyStroke key;
    while (sfml_compat::pollEvent(window, event, key)) {
        if (event == sfml_compat::WindowEvent::Resized) requests.resized = true;
        // The view is set at once because later mouse events in this same loop are mapped to panel
        // coordinates through it.
        if (event == sfml_compat::WindowEvent::Resized)
            window.setView(letterboxView({float(windowWidth), float(windowHeight)}, window.getSize()));
        if (event == sfml_compat::WindowEvent::Closed) window.close();
        else if (event == sfml_compat::WindowEvent::MouseButtonPressed) {
            requests.pressed = true;
            // Runs the panel's key step only when the setup view leaves the press, so one click
            // never works both.
            if (!pressForSetup(window, extras))
                applyToViews(runPressStep(source.keys(), window, source.connectTarget(), displayOn), portGlass);
        } else if (event == sfml_compat::WindowEvent::TextEntered) {
            requests.pressed = true;
            // SFML reports typed characters as events of their own, so a letter key arrives here
            // as well as under KeyPressed.
            if (extras.setup) extras.setup->type(key.character);
        } else if (event == sfml_compat::WindowEvent::KeyPressed) {
            requests.pressed = true;
            // Asked before anything can take the key, so that heldKeys knows of the press even
            // when the setup view uses it. Losing the focus releases all keys, since their release
            // may then go to another window.
            const bool firstPress = heldKeys.firstPress(key.key);
            // A key taken here skips the rest: no picture, no statistics, no panel action.
            if (keyForChoices(key, firstPress, extras)) continue;
            // The || keeps an earlier request: P followed by another key in the same frame still
            // saves the picture.
            requests.savePicture = asksForPicture(key, firstPress) || requests.savePicture;
            const PanelAction action =
                runKeyStep(source.keys(), window, source.connectTarget(), displayOn, key, !firstPress);
            requests.saveStatistics = action == PanelAction::ExportStatistics || requests.saveStatistics;
            applyToViews(action, portGlass);
        } else if (event == sfml_compat::WindowEvent::MouseMoved)
            portGlass.trend.pointAt(window.mapPixelToCoords(sf::Mouse::getPosition(window)));
        else if (event == sfml_compat::WindowEvent::MouseLeft)
            portGlass.trend.pointAt(std::nullopt);
        else if (event == sfml_compat::WindowEvent::KeyReleased)
            heldKeys.release(key.key);
        else if (event == sfml_compat::WindowEvent::FocusLost) heldKeys.releaseAll();
        else if (eventMayLosePicture(event)) requests.pictureMayBeLost = true;
    }
    return requests;
}

