// What the panel keeps of the user's choices from one start to the next, in state.toml of the
// settings folder: the port last connected and whether it was still connected at the end, the
// view, the trend's window, the limits and the recording set on the glass. The program writes
// the file itself, whole, each time a choice changes; REL and HOLD are never kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct KeptState {
    std::optional<std::string> port;  // the port last connected
    bool connected = false;           // still connected when the panel ended
    std::size_t view = 0;             // the view shown, in the order Left/Right step
    std::size_t trendWindow = 0;      // the trend's window, shortest first
    bool trendLanes = false;          // L: a lane for each channel
    bool trendClock = false;          // T: clock times under the chart
    std::vector<std::string> trendHidden;  // 1 to 4: the channels hidden ("C2")
    std::vector<std::string> limits;  // as --limit takes them: "C1=-1.50:2.00/0.05"
    bool recording = false;           // W or the setup view left a recording running
    std::optional<std::string> recordingsFolder;
    std::optional<std::string> picturesFolder;
    std::optional<std::string> publishUrl;
    std::optional<std::string> metricsAddress;
    std::optional<std::string> influxUrl;

    bool operator==(const KeptState& other) const;
};

// The file's text: a few TOML lines, one key each.
std::string keptStateText(const KeptState& state);
// Reads what keptStateText wrote; keys it does not know (from a later version) are passed
// over. Returns nothing, with the line and the reason in problem, for any other text.
std::optional<KeptState> parseKeptState(const std::string& text, std::string& problem);

// state.toml in the settings folder; empty when there is no settings folder.
std::filesystem::path keptStateFile();

struct KeptStateLoad {
    KeptState state;          // as new when the file is missing or damaged
    std::string consoleLine;  // empty, or the one line that says the file was damaged and set aside
};
// Reads the file. A damaged one (not our text, unreadable, not a regular file, too large) is
// renamed to FILE.damaged, replacing an older one, so that the next write starts afresh.
KeptStateLoad loadKeptState(const std::filesystem::path& file);

// Writes the whole file at once: a new file beside it, readable by its owner only, flushed to
// the disk, then renamed over it, so that a crash leaves the old file or the new one, never a
// part. Creates the folder (owner only) when missing. False with the reason in problem.
bool saveKeptState(const std::filesystem::path& file, const KeptState& state, std::string& problem);
