/*
 * Gives the setup view and the S and W keys first refusal of each mouse and key press; true means
 * the press is used up, false passes it to the panel's own keys. The two stamp functions fold what
 * the glass shows into one number, so that a changed number tells of a changed picture. With no
 * choices, keys pass through and the stamps cover only the view and its modes.
 */
#include "panel/choice_glass.hpp"

#include <SFML/Window/Mouse.hpp>
#include <optional>

#include "panel/panel_controls.hpp"

namespace {

// The cross, PREV/NEXT, CONNECT and DISCONNECT work the open setup view as the keyboard does.
std::optional<sfml_compat::KeyboardKey> setupKeyFor(const PanelHitRegion* region) {
    using Key = sfml_compat::KeyboardKey;
    if (region == &padUpRegion) return Key::Up;
    if (region == &padDownRegion) return Key::Down;
    if (region == &padLeftRegion || region == &leftKeyRegion) return Key::Left;
    if (region == &padRightRegion || region == &rightKeyRegion) return Key::Right;
    if (region == &connectKeyRegion) return Key::Enter;
    if (region == &disconnectKeyRegion) return Key::Escape;
    return std::nullopt;
}

}  // namespace

// The setup key is tested before isOpen(), so it both opens and closes the view. While the view is
// open, a press on no key at all goes to clickAt() and is used up even if nothing lies there.
bool pressForSetup(sf::RenderWindow& window, ChoiceGlass& extras) {
    if (!extras.setup) return false;
    const sf::Vector2f point = window.mapPixelToCoords(sf::Mouse::getPosition(window));
    if (onSetupKey(point)) {
        extras.setup->toggle();
        return true;
    }
    if (!extras.setup->isOpen()) return false;
    if (const auto key = setupKeyFor(hitRegionAt(point))) {
        sfml_compat::KeyStroke stroke;
        stroke.key = *key;
        extras.setup->press(stroke);
        return true;
    }
    if (hitRegionAt(point) != nullptr) return false;  // LINK, DISPLAY, POWER keep their work
    extras.setup->clickAt(point);
    return true;
}

// Wherever choices is set, setup must be too: it is used below without a test.
bool keyForChoices(const sfml_compat::KeyStroke& key, bool firstPress, ChoiceGlass& extras) {
    using Key = sfml_compat::KeyboardKey;
    if (!extras.choices) return false;
    if (key.control && key.key == Key::Q) return false;  // POWER, always
    if (extras.setup->isOpen()) {
        // During editing P is a letter to type, so it stays with the view; otherwise it goes on to
        // save a picture.
        if (!extras.setup->editing() && (key.key == Key::P || key.key == Key::Print)) return false;
        // A held key repeats only where that means something: the arrows, Backspace.
        const bool repeats = key.key == Key::Up || key.key == Key::Down || key.key == Key::Left ||
                             key.key == Key::Right || key.key == Key::Backspace;
        if (firstPress || repeats) extras.setup->press(key);
        return true;
    }
    // S and W are used up here without acting, so holding S does not flip the view open and shut.
    if (key.control || key.alt || !firstPress) return key.key == Key::S || key.key == Key::W;
    if (key.key == Key::S) extras.setup->toggle();
    else if (key.key == Key::W) {
        extras.notice.show(extras.choices->toggleRecording());
        ++extras.notices;
    } else return false;
    return true;
}


std::uint64_t choiceStamp(const ViewSet& views, const GlassModes& modes, const ChoiceGlass& extras) {
    std::uint64_t stamp = views.current().pictureStamp() * 31 + modes.version();
    if (!extras.choices) return stamp;
    stamp = stamp * 31 + extras.notices;
    // The + 1 keeps an open view whose stamp is 0 apart from a closed one, which adds 0.
    stamp = stamp * 31 + (extras.setup->isOpen() ? extras.setup->pictureStamp() + 1 : 0);
    return stamp * 2 + (extras.choices->recording() ? 1 : 0);
}


std::uint64_t glassOutsideStamp(std::uint64_t viewOutside, std::size_t view, const sf::String& footnote,
                                const GlassModes& modes, const ChoiceGlass& extras, bool noticeShown) {
    std::uint64_t stamp = 1469598103934665603u;
    // Each step multiplies after the exclusive or, so the order of the values counts as well as
    // the values.
    const auto mix = [&stamp](std::uint64_t value) { stamp = (stamp ^ value) * 1099511628211u; };
    mix(viewOutside);
    mix(view);
    for (const auto character : footnote) mix(character);
    // One bit for each mark: relative and held without a notice give 3, a notice alone 4.
    mix((modes.relative() ? 1u : 0u) | (modes.held() ? 2u : 0u) | (noticeShown ? 4u : 0u));
    if (extras.choices) {
        mix(extras.notices);
        mix(extras.setup->isOpen() ? extras.setup->pictureStamp() + 1 : 0);
        mix(extras.choices->recording() ? 1u : 0u);
    }
    return stamp;
}
