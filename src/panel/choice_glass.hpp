// What the program's choices add to the frame loop (panel_choices.hpp): the setup view and
// its SETUP key, W's notices, and the mouse presses and key presses they take.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <cstdint>

#include "panel/glass_notice.hpp"
#include "panel/panel_choices.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/views/setup_view.hpp"
#include "panel/views/view_set.hpp"

// What the program's choices add to the glass: the setup view, and the notices of W.
struct ChoiceGlass {
    PanelChoices* choices;  // null: no setup view, no W
    SetupView* setup;
    GlassNotice& notice;
    std::uint64_t notices = 0;  // counts the notices shown, so that each is drawn
};

// Over a lit glass: the setup view, then a notice.
class GlassExtras : public sf::Drawable {
public:
    GlassExtras(const SetupView* setup, const GlassNotice& notice, const bool& displayOn)
        : setup(setup), notice(notice), displayOn(displayOn) {}

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override {
        if (!displayOn) return;
        if (setup && setup->isOpen()) target.draw(*setup, states);
        if (notice.shown()) target.draw(notice, states);
    }
    const SetupView* setup;
    const GlassNotice& notice;
    const bool& displayOn;
};

// A mouse press that the setup view or its key takes; false leaves it to the panel's keys.
bool pressForSetup(sf::RenderWindow& window, ChoiceGlass& extras);

// A key press that the setup view, S or W takes; false leaves it to the panel's keys.
bool keyForChoices(const sfml_compat::KeyStroke& key, bool firstPress, ChoiceGlass& extras);

// What the glass shows, as one number: the view's own stamp, REL and HOLD, the setup view,
// REC and each notice.
std::uint64_t choiceStamp(const ViewSet& views, const GlassModes& modes, const ChoiceGlass& extras);

// All the glass shows beyond the view's inner part, as one number: what the view draws there
// (its own stamp of it), which view, the line below, the marks, the setup view and a notice.
std::uint64_t glassOutsideStamp(std::uint64_t viewOutside, std::size_t view, const sf::String& footnote,
                                const GlassModes& modes, const ChoiceGlass& extras, bool noticeShown);
