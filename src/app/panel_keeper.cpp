/*
 * Keeps the user's choices in two records: commandLine, changed as choices are made, says what
 * applies in this run, and state is what goes to the state file. The constructor settles the kept
 * values that need no outlets; join then borrows the fan-out and its recorder and applies the
 * rest, so recording and the outlets cannot be switched before it. The setup view's choices come
 * in through choose and enterText, which answer with an empty string when the choice is taken and
 * with the reason otherwise. Port changes arrive through a small outlet placed in the fan-out.
 */
#include "app/panel_keeper.hpp"

#include <iostream>
#include <system_error>
#include <utility>

#include "app/documents_folder.hpp"
#include "app/reading_outlets.hpp"
#include "feed/reading_fan_out.hpp"
#include "measure/limit_band.hpp"
#include "outlets/csv/folder_recorder.hpp"
#include "readings/trend_history.hpp"

namespace {

// Tells the keeper of every port opened and closed; the fan-out owns it.
class PortEar : public ReadingOutlet {
public:
    explicit PortEar(PanelKeeper& keeper) : keeper(keeper) {}
    void take(const CompleteReading&) override {}
    void portChanged(const std::string& portName) override { keeper.portChanged(portName); }

private:
    // Only borrowed: no port change may reach the ear once the keeper is gone.
    PanelKeeper& keeper;
};

// Channels count from 0 in the code and from 1 in text: channel 0 is "C1".
std::string channelTag(std::size_t channel) { return "C" + std::to_string(channel + 1); }

// "C2=0:5" into texts[1] = "0:5"; other texts are left as they are.
void takeLimitText(const std::string& limit, std::array<std::string, 4>& texts) {
    for (std::size_t channel = 0; channel < texts.size(); ++channel) {
        const std::string tag = channelTag(channel) + "=";
        // A limit shorter than the tag simply does not match. When two entries name the same
        // channel, the later one stands.
        if (limit.compare(0, tag.size(), tag) == 0) texts[channel] = limit.substr(tag.size());
    }
}

// The reverse of takeLimitText: {"", "0:5", "", ""} gives the one option "C2=0:5". A channel with
// no text is left out, which is how its band is removed.
std::vector<std::string> limitOptions(const std::array<std::string, 4>& texts) {
    std::vector<std::string> options;
    for (std::size_t channel = 0; channel < texts.size(); ++channel)
        if (!texts[channel].empty()) options.push_back(channelTag(channel) + "=" + texts[channel]);
    return options;
}

// A folder the user typed: a full path to a folder, or to none yet (made when used).
std::string folderProblem(const std::string& text) {
    const std::filesystem::path folder = std::filesystem::u8path(text);
    // A relative path would mean another folder whenever the program is started from elsewhere.
    if (!folder.is_absolute()) return "give the folder's full path";
    std::error_code error;
    // The overload with an error code does not throw. A path whose status cannot be read is
    // neither not_found nor a directory, so it is refused like a plain file.
    const auto status = std::filesystem::status(folder, error);
    if (status.type() != std::filesystem::file_type::not_found && !std::filesystem::is_directory(status))
        return text + " is not a folder";
    return "";
}

}  // namespace

PanelKeeper::PanelKeeper(const CommandLine& givenCommandLine, std::filesystem::path file, KeptState kept,
                         std::ostream& consoleStream)
    : commandLine(givenCommandLine), stateFile(std::move(file)), state(std::move(kept)), console(consoleStream) {
    // The number comes from a file and is used as an index into trendWindows, so one past the end
    // falls back to the first window.
    if (state.trendWindow >= trendWindows.size()) state.trendWindow = 0;
    // The texts come wholly from one side, without merging: a command line that gives only C1
    // leaves a kept C2 out of this run.
    for (const std::string& limit : commandLine.limits.empty() ? state.limits : commandLine.limits)
        takeLimitText(limit, limitTexts);
}

PanelKeeper::~PanelKeeper() = default;

void PanelKeeper::join(ReadingOutlets& readingOutlets, bool portsKept) {
    outlets = &readingOutlets;
    ReadingFanOut& fanOut = readingOutlets.fanOut();
    fan = &fanOut;
    auto folderRecorder = std::make_unique<FolderRecorder>();
    // The plain pointer is taken before the move below hands the recorder to the fan-out.
    recorder = folderRecorder.get();
    fanOut.add(std::move(folderRecorder));
    if (portsKept) fanOut.add(std::make_unique<PortEar>(*this));
    // Only kept limits are set on the fan-out here; those of the command line are left to whoever
    // started the outlets.
    if (commandLine.limits.empty() && !state.limits.empty()) {
        const LimitsParse kept = parseLimits(state.limits);
        if (kept.problem.empty()) fanOut.measures().setLimits(kept.limits);
        else {
            console << "The kept limits are refused (" << kept.problem << "): the panel starts without them" << std::endl;
            // One refused band drops all four, so the setup view does not show bands that are not
            // in force.
            limitTexts = {};
        }
    }
    // Must come after recorder is set, since setRecording does nothing without one.
    if (state.recording) setRecording(true);
    // What the setup view started last time, unless the command line names its own.
    const std::pair<SetupLine, const std::optional<std::string>*> kept[] = {
        {SetupLine::publish, &state.publishUrl}, {SetupLine::metrics, &state.metricsAddress},
        {SetupLine::influx, &state.influxUrl}};
    for (const auto& [line, value] : kept) {
        // Skipped when nothing was kept or when the command line already names this outlet.
        if (!*value || outletOption(line)) continue;
        // A refusal is only printed: setOutlet changes commandLine and not state, so the kept
        // value remains for a later start.
        if (const std::string problem = setOutlet(line, **value); !problem.empty())
            console << "Error: the kept " << (line == SetupLine::publish ? "--publish" : line == SetupLine::metrics ? "--metrics" : "--influx")
                    << " " << **value << " is refused: " << problem << std::endl;
    }
}

// Whatever is neither publish nor metrics lands on the influx option, so callers pass only those
// three lines.
std::optional<std::string>& PanelKeeper::outletOption(SetupLine line) {
    if (line == SetupLine::publish) return commandLine.publishUrl;
    if (line == SetupLine::metrics) return commandLine.metricsAddress;
    return commandLine.influxUrl;
}

// The outlet of the line started from text in place of the one running (empty: none).
std::string PanelKeeper::setOutlet(SetupLine line, const std::string& text) {
    if (!outlets) return "no outlets here";
    // The new value is tried in a copy, so that a refusal leaves commandLine describing what still
    // runs.
    CommandLine changed = commandLine;
    const std::optional<std::string> value = text.empty() ? std::nullopt : std::optional<std::string>(text);
    std::optional<std::string>& option = line == SetupLine::publish ? changed.publishUrl
                                         : line == SetupLine::metrics ? changed.metricsAddress
                                                                      : changed.influxUrl;
    option = value;
    const ReadingOutlets::Kind kind = line == SetupLine::publish   ? ReadingOutlets::Kind::publisher
                                      : line == SetupLine::metrics ? ReadingOutlets::Kind::metrics
                                                                   : ReadingOutlets::Kind::influx;
    const std::string problem = outlets->replace(kind, changed);
    // Three outcomes: with no problem the option takes the new value; refused while the old outlet
    // runs, it stays; failed with nothing running, it is cleared. The option thus tells what runs
    // now, which enterText and setupItems rely on.
    if (problem.empty()) outletOption(line) = value;
    else if (!outlets->runs(kind)) outletOption(line).reset();  // the old one stopped, the new one failed
    return problem;  // refused at its check: the running one runs on
}

std::optional<std::string> PanelKeeper::portToConnect() const {
    if (commandLine.portName) return commandLine.portName;
    // Both are needed: state.port outlives a disconnect, so the name alone does not mean that the
    // port was open.
    if (state.connected && state.port) return state.port;
    return std::nullopt;
}

// A port that was closed by the user is offered for selection but not connected. When there is a
// port to connect to, nothing is offered here.
std::optional<std::string> PanelKeeper::portToSelect() const { return portToConnect() ? std::nullopt : state.port; }

void PanelKeeper::shownChanged(std::size_t view, std::size_t trendWindow) {
    state.view = view;
    state.trendWindow = trendWindow;
    keep();
}

// A hidden channel is kept by its name, so that the file reads as the glass does.
TrendLook PanelKeeper::keptTrendLook() const {
    TrendLook look;
    look.lanes = state.trendLanes;
    look.clockTime = state.trendClock;
    // Starts from the default look and only switches channels off; a kept name that fits no
    // channel has no effect.
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        for (const std::string& hidden : state.trendHidden)
            if (hidden == "C" + std::to_string(channel + 1)) look.shown[channel] = false;
    return look;
}

void PanelKeeper::trendLookChanged(const TrendLook& look) {
    state.trendLanes = look.lanes;
    state.trendClock = look.clockTime;
    // The list is rebuilt from nothing, or a channel shown again would stay in it as hidden. With
    // only the second channel hidden it becomes {"C2"}.
    state.trendHidden.clear();
    for (std::size_t channel = 0; channel < channelCount; ++channel)
        if (!look.shown[channel]) state.trendHidden.push_back("C" + std::to_string(channel + 1));
    keep();
}

// The command line comes first, then the kept folder, then the default. The result may be empty,
// which setRecording answers with a line instead of a recording.
std::filesystem::path PanelKeeper::recordingsFolder() const {
    if (commandLine.recordingsFolder) return std::filesystem::u8path(*commandLine.recordingsFolder);
    if (state.recordingsFolder) return std::filesystem::u8path(*state.recordingsFolder);
    return defaultRecordingsFolder();
}

std::filesystem::path PanelKeeper::picturesFolder() const {
    if (commandLine.picturesFolder) return std::filesystem::u8path(*commandLine.picturesFolder);
    // An empty path means that neither side names a folder; the choice is then the caller's.
    return state.picturesFolder ? std::filesystem::u8path(*state.picturesFolder) : std::filesystem::path();
}

std::string PanelKeeper::setRecording(bool on) {
    if (!recorder) return "No recording here";
    std::string line;
    if (on) {
        const std::filesystem::path folder = recordingsFolder();
        line = folder.empty() ? "Not recording: no recordings folder (--recordings DIR)" : recorder->switchOn(folder);
    } else line = recorder->switchOff();
    // Taken from the recorder and not from on, so a recording that could not start is kept as off.
    state.recording = recorder->isOn();
    keep();
    ++changes;
    return line;
}

std::string PanelKeeper::toggleRecording() { return setRecording(!recording()); }

bool PanelKeeper::recording() const { return recorder != nullptr && recorder->isOn(); }

std::vector<SetupItem> PanelKeeper::setupItems() const {
    // One slot for each SetupLine, filled by index, so an item's place is the number that choose
    // and enterText get back.
    std::vector<SetupItem> items(static_cast<std::size_t>(SetupLine::count));
    SetupItem& record = items[static_cast<std::size_t>(SetupLine::recording)];
    record = {"Recording", {"off", "on"}, recording() ? 1u : 0u, "", "", ""};
    if (recording())
        record.status = recorder->filePath().empty() ? "(once a port is open)"
                                                     : std::filesystem::path(recorder->filePath()).filename().string();
    items[static_cast<std::size_t>(SetupLine::recordingsFolder)] = {
        "Recordings", {}, 0, recordingsFolder().u8string(), "", "a folder's full path; empty: Documents/TQR350"};
    // Relies on the four limit lines standing next to each other in SetupLine: channel 2 goes to
    // c1Limits + 2, which is c3Limits.
    for (std::size_t channel = 0; channel < limitTexts.size(); ++channel)
        items[static_cast<std::size_t>(SetupLine::c1Limits) + channel] = {
            channelTag(channel) + " limits", {}, 0, limitTexts[channel], "",
            "LOW:HIGH or LOW:HIGH/DEAD in volts (-1.5:2.0/0.05); empty: none"};
    SetupItem& trend = items[static_cast<std::size_t>(SetupLine::trendWindow)];
    trend.label = "Trend window";
    // One choice for each window in the table's order, so that the chosen index is
    // state.trendWindow itself.
    for (const TrendWindow& window : trendWindows) trend.choices.push_back(window.label);
    trend.chosen = state.trendWindow;
    items[static_cast<std::size_t>(SetupLine::picturesFolder)] = {
        "Pictures", {}, 0, picturesFolder().u8string(), "",
        "a folder's full path; empty: the Pictures folder"};
    // Null before join, when a publisher that is asked for shows as not connected.
    const PublisherGauges* gauges = outlets ? &outlets->publisher() : nullptr;
    items[static_cast<std::size_t>(SetupLine::publish)] = {
        "Publishing", {}, 0, commandLine.publishUrl.value_or(""),
        !commandLine.publishUrl ? "" : gauges && gauges->connected ? "(connected)" : "(not connected)",
        "mqtt://[USER@]HOST[:PORT]/PREFIX or mqtts://...; empty: off"};
    items[static_cast<std::size_t>(SetupLine::metrics)] = {
        "Metrics", {}, 0, commandLine.metricsAddress.value_or(""), "", "[HOST:]PORT for /metrics; empty: off"};
    items[static_cast<std::size_t>(SetupLine::influx)] = {
        "Database", {}, 0, commandLine.influxUrl.value_or(""), "",
        "http(s)://HOST[:PORT]/write?db=NAME or .../api/v2/write?...; empty: off"};
    return items;
}

std::string PanelKeeper::choose(std::size_t item, std::size_t choice) {
    if (item == static_cast<std::size_t>(SetupLine::recording)) {
        const std::string line = setRecording(choice == 1);
        // Judged by the state reached: if "on" was chosen and there is no folder, recording() is
        // still false and the line with the reason is returned.
        return recording() == (choice == 1) ? "" : line;
    }
    if (item == static_cast<std::size_t>(SetupLine::trendWindow) && choice < trendWindows.size()) {
        state.trendWindow = choice;
        keep();
        ++changes;
        return "";
    }
    return "not a choice";
}

std::string PanelKeeper::setLimit(std::size_t channel, const std::string& text) {
    std::array<std::string, 4> texts = limitTexts;
    texts[channel] = text;
    // All four texts are parsed together with the new one in place. Nothing is stored until they
    // pass, so a refused text leaves the bands, the texts and the state as they were.
    const LimitsParse parsed = parseLimits(limitOptions(texts));
    if (!parsed.problem.empty()) return parsed.problem;
    if (fan) fan->measures().setLimits(parsed.limits);
    limitTexts = texts;
    // Holds every current text, so bands given on the command line are kept too once one channel
    // is edited. The caller writes the file.
    state.limits = limitOptions(texts);
    return "";
}

std::string PanelKeeper::enterText(std::size_t item, const std::string& text) {
    std::string problem;
    const auto line = static_cast<SetupLine>(item);
    if (line == SetupLine::recordingsFolder || line == SetupLine::picturesFolder) {
        if (!text.empty()) problem = folderProblem(text);
        if (!problem.empty()) return problem;
        std::optional<std::string>& kept =
            line == SetupLine::recordingsFolder ? state.recordingsFolder : state.picturesFolder;
        // Empty text drops the kept folder and brings the default back. A running recording is not
        // touched here: the recorder gets its folder when it is switched on.
        kept = text.empty() ? std::nullopt : std::optional<std::string>(text);
        // The folder chosen now takes the place of the command line's for this run.
        if (line == SetupLine::recordingsFolder) commandLine.recordingsFolder.reset();
        else commandLine.picturesFolder.reset();
    } else if (line >= SetupLine::c1Limits && line <= SetupLine::c4Limits) {
        // The distance from c1Limits is the channel: c4Limits gives 3, the last index of the four
        // texts.
        problem = setLimit(item - static_cast<std::size_t>(SetupLine::c1Limits), text);
        if (!problem.empty()) return problem;
    } else if (line == SetupLine::publish || line == SetupLine::metrics || line == SetupLine::influx) {
        const std::optional<std::string> before = outletOption(line);
        problem = setOutlet(line, text);
        // Kept as it runs now: a refused check keeps the old one, a failed start none.
        std::optional<std::string>& kept = line == SetupLine::publish   ? state.publishUrl
                                           : line == SetupLine::metrics ? state.metricsAddress
                                                                        : state.influxUrl;
        kept = outletOption(line);
        // Refused with the old outlet unchanged, there is nothing to write. A failed start that
        // stopped the old one goes on, so that the file and the version follow even though the
        // problem is returned.
        if (!problem.empty() && outletOption(line) == before) return problem;
        keep();
        ++changes;
        return problem;
    } else return "not a text";
    keep();
    ++changes;
    return "";
}

void PanelKeeper::portChanged(const std::string& portName) {
    if (closing) return;  // the end of the run closes it: it stays kept as connected
    // A close comes with an empty name and clears only connected; the port's name stays for
    // portToSelect.
    if (!portName.empty()) state.port = portName;
    state.connected = !portName.empty();
    keep();
}

void PanelKeeper::keep() {
    if (stateFile.empty()) return;
    std::string problem;
    // The save is tried on every call, also after a failure; failedToKeep silences only the
    // message.
    if (saveKeptState(stateFile, state, problem) || failedToKeep) return;
    failedToKeep = true;  // said once: every later choice would say it again
    console << "Error: cannot keep the panel's choices: " << problem << std::endl;
}
