/*
 * Moves an index around the list of views; since the list is never empty, the modulo has no zero
 * divisor.
 */
#include "panel/views/view_set.hpp"

#include <stdexcept>

ViewSet::ViewSet(std::initializer_list<GlassView*> views) : views(views) {
    if (this->views.empty()) throw std::invalid_argument("a view set needs a view");
}

void ViewSet::next() { shown = (shown + 1) % views.size(); }

// Adding the size first keeps the unsigned index from going below zero: from 0 of 3, (0 + 2) % 3
// gives 2.
void ViewSet::previous() { shown = (shown + views.size() - 1) % views.size(); }

void ViewSet::showFirst() { shown = 0; }
