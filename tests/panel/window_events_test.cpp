// The window events after which the picture is drawn again, as the window library reports
// them on a real window of the X display the tests run with.
#include <gtest/gtest.h>

#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Mouse.hpp>
#include <cstdlib>
#include <optional>

#include "panel/redraw_policy.hpp"
#include "panel/sfml_compat.hpp"

namespace {

using sfml_compat::WindowEvent;

class WindowEvents : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        sf::Mouse::setPosition({0, 0});  // the pointer starts outside the window
        sfml_compat::openWindow(window, 829, 603, 32, "window events");
        window.setPosition({300, 300});
        takeEvents(sf::milliseconds(300));  // what opening and placing the window brought
    }
    void TearDown() override {
        if (window.isOpen()) window.close();
    }

    // Takes events for up to two seconds; true as soon as one of the wanted kind came.
    bool arrives(WindowEvent wanted) { return takeEvents(sf::seconds(2), wanted); }

    bool takeEvents(sf::Time span, std::optional<WindowEvent> wanted = std::nullopt) {
        for (sf::Time waited; waited < span; waited += sf::milliseconds(10)) {
            WindowEvent event{};
            while (sfml_compat::pollEvent(window, event))
                if (event == wanted) return true;
            sf::sleep(sf::milliseconds(10));
        }
        return false;
    }

    sf::RenderWindow window;
};

TEST_F(WindowEvents, AResizeIsReportedAndMayLoseThePicture) {
    window.setSize({900, 700});
    EXPECT_TRUE(arrives(WindowEvent::Resized));
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::Resized));
}

TEST_F(WindowEvents, ThePointerEnteringIsReportedAndMayLoseThePicture) {
    sf::Mouse::setPosition({100, 100}, window);
    EXPECT_TRUE(arrives(WindowEvent::MouseEntered));
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::MouseEntered));
}

TEST_F(WindowEvents, GainedFocusIsReportedAndMayLoseThePicture) {
    // Another window takes the focus; then it is given back as a window manager gives it (the
    // window library itself takes the focus only from its own windows).
    sf::RenderWindow other;
    sfml_compat::openWindow(other, 200, 100, 32, "other window");
    ASSERT_EQ(std::system("xdotool search --name '^other window$' windowfocus --sync"), 0);
    takeEvents(sf::milliseconds(300));
    ASSERT_EQ(std::system("xdotool search --name '^window events$' windowfocus --sync"), 0);
    EXPECT_TRUE(arrives(WindowEvent::FocusGained));
    EXPECT_TRUE(eventMayLosePicture(WindowEvent::FocusGained));
}

}  // namespace
