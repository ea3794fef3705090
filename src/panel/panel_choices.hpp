// What the user chooses on the panel beyond the port: the view, the trend's window, W's
// recording and the items of the setup view. The panel says what was chosen through this; the
// program acts on it (starts the recording, applies a band, connects the publisher) and keeps
// it for the next start. Everything is called on the frame loop's thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "panel/views/trend_look.hpp"

// One line of the setup view: a choice stepped with Left/Right, or a text edited with Enter.
struct SetupItem {
    std::string label;                 // "Recording", "C1 limits"
    std::vector<std::string> choices;  // empty: a text item
    std::size_t chosen = 0;            // of choices
    std::string text;                  // a text item's value ("" shows as "off")
    std::string status;                // after the value: the publisher's state, say
    std::string hint;                  // what a text takes, shown while it is edited
};

class PanelChoices {
public:
    virtual ~PanelChoices() = default;

    // The view shown and the trend's window, as the panel starts them (kept from the last run).
    virtual std::size_t keptView() const = 0;
    virtual std::size_t keptTrendWindow() const = 0;
    // The user stepped to another view or window.
    virtual void shownChanged(std::size_t view, std::size_t trendWindow) = 0;
    // The trend's lanes, clock times and channels shown, as kept, and the user's change of them.
    virtual TrendLook keptTrendLook() const { return {}; }
    virtual void trendLookChanged(const TrendLook&) {}

    // W: starts or stops the recording; returns the line the glass shows for a moment.
    virtual std::string toggleRecording() = 0;
    // "REC" stands on the glass while this holds.
    virtual bool recording() const = 0;

    virtual std::vector<SetupItem> setupItems() const = 0;
    // Left/Right on a choice item; Enter's text on a text item. Both return the reason when the
    // value is refused (then nothing changed), empty when it was taken.
    virtual std::string choose(std::size_t item, std::size_t choice) = 0;
    virtual std::string enterText(std::size_t item, const std::string& text) = 0;
    // Changes with every change taken, for the panel to take up what it shows itself.
    virtual std::size_t version() const = 0;
    // The window closes: the port's closing that follows is no choice of the user's.
    virtual void windowClosing() {}
    // Where P saves pictures (empty: the user's Pictures folder).
    virtual std::filesystem::path picturesFolder() const = 0;
};
