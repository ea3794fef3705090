// The views that Left/Right step through: in their list's order, wrapping at both ends, the
// first one again after a connect.
#include "panel/views/view_set.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

class NamedView : public GlassView {
    void draw(sf::RenderTarget&, sf::RenderStates) const override {}
};

TEST(ViewSet, StepsInOrderAndWrapsBothWays) {
    NamedView readout, trend, statistics, lines;
    ViewSet views{&readout, &trend, &statistics, &lines};
    EXPECT_EQ(&views.current(), &readout);
    const std::vector<const GlassView*> forward{&trend, &statistics, &lines, &readout, &trend};
    for (const GlassView* expected : forward) {
        views.next();
        EXPECT_EQ(&views.current(), expected);
    }
    views.showFirst();
    views.previous();
    EXPECT_EQ(&views.current(), &lines);
    views.previous();
    EXPECT_EQ(views.currentIndex(), 2u);
    views.showFirst();
    EXPECT_EQ(&views.current(), &readout);
}

TEST(ViewSet, ASingleViewStaysAndNoneIsRefused) {
    NamedView only;
    ViewSet views{&only};
    views.next();
    views.previous();
    EXPECT_EQ(&views.current(), &only);
    EXPECT_THROW(ViewSet({}), std::invalid_argument);
}

}  // namespace
