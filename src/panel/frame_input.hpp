// The frame's input: every pending window event taken, to the panel's keys, the open port's
// views and the user's choices, and what the frame is then asked to do.
#pragma once

#include <SFML/Graphics/RenderWindow.hpp>

#include "feed/reading_fan_out.hpp"
#include "panel/choice_glass.hpp"
#include "panel/panel_controls.hpp"
#include "panel/reading_source.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/views/lines_view.hpp"
#include "panel/views/statistics_view.hpp"
#include "panel/views/trend_view.hpp"
#include "panel/views/view_set.hpp"

// The window's size in the panel picture's pixels.
inline constexpr unsigned windowWidth = 829;
inline constexpr unsigned windowHeight = 603;

// The open port's glass: its views, what they remember of the port, REL and HOLD, and the
// measures that the statistics show.
struct PortGlass {
    ViewSet& views;
    TrendHistory& history;
    RecentLines& lines;
    GlassModes& modes;
    TrendView& trend;
    StatisticsView& statistics;
    ReadingMeasures& measures;
};

struct FrameRequests {
    bool pictureMayBeLost = false;  // the window system may have lost the picture on screen
    bool savePicture = false;       // P or Print was pressed
    bool saveStatistics = false;    // E was pressed
    bool pressed = false;           // a key or the mouse was pressed: its effect is drawn at once
    bool resized = false;           // the window's size changed
};

// Takes every pending event: a close request closes the window, each mouse press and key
// press acts on a key, the pointer moves the trend's cursor.
FrameRequests handleEvents(sf::RenderWindow& window, ReadingSource& source, bool& displayOn, HeldKeys& heldKeys,
                           PortGlass& portGlass, ChoiceGlass& extras);
