// The views of the glass in the order Left/Right step through them, wrapping around; the
// first is the one shown at start and after each connect. Drawn, the set draws the view shown.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include <SFML/Graphics/RenderTarget.hpp>

#include "panel/views/glass_view.hpp"

class ViewSet : public sf::Drawable {
public:
    // The views stay owned by the caller and must outlive the set; at least one.
    ViewSet(std::initializer_list<GlassView*> views);

    GlassView& current() const { return *views[shown]; }
    std::size_t currentIndex() const { return shown; }
    std::size_t size() const { return views.size(); }
    void next();
    void previous();
    void showFirst();
    // The view kept from the last run; beyond the last, the first.
    void show(std::size_t index) { shown = index < views.size() ? index : 0; }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override { target.draw(current(), states); }

    std::vector<GlassView*> views;
    std::size_t shown = 0;
};
