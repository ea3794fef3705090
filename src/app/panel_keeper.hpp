// The panel's choices as the program acts on them and keeps them (panel/panel_choices.hpp):
// W's recording into the recordings folder, the bands, the trend's window, the view, P's
// folder and the port last connected, each written to the kept state (kept_state.hpp) as it
// changes. What the command line gives wins over what was kept. Belongs to the frame loop's
// thread, as the fan-out it feeds does.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.hpp"
#include "app/kept_state.hpp"
#include "panel/panel_choices.hpp"

class FolderRecorder;
class ReadingFanOut;
class ReadingOutlets;

// The setup view's items, in the order it lists them.
enum class SetupLine : std::size_t {
    recording,
    recordingsFolder,
    c1Limits,
    c2Limits,
    c3Limits,
    c4Limits,
    trendWindow,
    picturesFolder,
    publish,
    metrics,
    influx,
    count
};

class PanelKeeper : public PanelChoices {
public:
    // stateFile: where the state is kept (empty: nowhere, as with no settings folder); kept:
    // what was read from it. The console takes the lines of a refused kept value and of a
    // failed write.
    PanelKeeper(const CommandLine& commandLine, std::filesystem::path stateFile, KeptState kept,
                std::ostream& console);
    ~PanelKeeper() override;

    // Joins the outlets' fan-out: a recorder for W and an ear for the port opened; applies the
    // kept bands, publishing, metrics and database where the command line gives none, and starts
    // a recording that was left on. portsKept: the source is the serial port (a replay's or a
    // broker's link is no port to keep).
    void join(ReadingOutlets& outlets, bool portsKept);
    // The port a start connects to (--port, else the port kept connected) and the one the
    // selection starts on.
    std::optional<std::string> portToConnect() const;
    std::optional<std::string> portToSelect() const;

    std::size_t keptView() const override { return state.view; }
    std::size_t keptTrendWindow() const override { return state.trendWindow; }
    void shownChanged(std::size_t view, std::size_t trendWindow) override;
    TrendLook keptTrendLook() const override;
    void trendLookChanged(const TrendLook& look) override;
    std::string toggleRecording() override;
    bool recording() const override;
    std::vector<SetupItem> setupItems() const override;
    std::string choose(std::size_t item, std::size_t choice) override;
    std::string enterText(std::size_t item, const std::string& text) override;
    std::size_t version() const override { return changes; }
    std::filesystem::path picturesFolder() const override;
    void windowClosing() override { closing = true; }

    // A port opened (its name) or closed (empty), from the fan-out.
    void portChanged(const std::string& portName);
    const KeptState& kept() const { return state; }

private:
    std::filesystem::path recordingsFolder() const;
    std::string setRecording(bool on);
    std::string setLimit(std::size_t channel, const std::string& text);
    std::string setOutlet(SetupLine line, const std::string& text);
    std::optional<std::string>& outletOption(SetupLine line);
    void keep();

    CommandLine commandLine;
    std::filesystem::path stateFile;
    KeptState state;
    std::ostream& console;
    std::array<std::string, 4> limitTexts;  // each channel's "LOW:HIGH/DEAD", empty: none
    ReadingOutlets* outlets = nullptr;
    ReadingFanOut* fan = nullptr;
    FolderRecorder* recorder = nullptr;  // owned by the fan-out
    std::size_t changes = 0;
    bool closing = false;
    bool failedToKeep = false;
};
