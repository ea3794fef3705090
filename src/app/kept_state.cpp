/*
 * Writes the panel's kept state as "key = value" lines and reads it back. parseKeptState splits
 * each line into key and value, takeLine picks the reader for that key's kind, and the small
 * readers walk the text by position. One bad line refuses the whole text, so a half-read state is
 * not handed out. loadKeptState then renames the file and returns a default state with a line for
 * the console. The writer's quoting and the readers' rules must change together.
 */
#include "app/kept_state.hpp"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/settings_folder.hpp"

namespace {

// Far more than any kept state needs: a larger file is no file of ours.
constexpr std::uintmax_t largestStateFile = 64 * 1024;

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // As a plain char, which may be signed, bytes from 0x80 up could be negative and count as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789ABCDEF";
            out += std::string("\\u00") + digits[byte >> 4] + digits[byte & 15];
        } else out += c;
    }
    return out + "\"";
}

// A value's text after "key = ", read from `at`; moves `at` past it.
bool readQuoted(const std::string& line, std::size_t& at, std::string& value) {
    // On success `at` stands just behind the closing quote; what follows there is for the caller
    // to check.
    if (at >= line.size() || line[at] != '"') return false;
    value.clear();
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash at the very end of the line has nothing to escape.
        if (++at >= line.size()) return false;
        const char escaped = line[at];
        if (escaped == '"' || escaped == '\\') value += escaped;
        else if (escaped == 'u' && at + 4 < line.size() && line.compare(at + 1, 2, "00") == 0 &&
                 std::isxdigit(static_cast<unsigned char>(line[at + 3])) &&
                 std::isxdigit(static_cast<unsigned char>(line[at + 4]))) {
            value += static_cast<char>(std::stoi(line.substr(at + 3, 2), nullptr, 16));
            // Leaves `at` on the last hex digit; the loop's own step moves past it.
            at += 4;
        } else return false;
    }
    return false;
}

void skipSpaces(const std::string& line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// True when only blanks or a # comment remain. `at` is a copy, so the caller's position does not
// move.
bool atEnd(const std::string& line, std::size_t at) {
    skipSpaces(line, at);
    return at == line.size() || line[at] == '#';
}

// Reads an array of quoted strings that must end on the same line. [] gives an empty list, and a
// comma before the closing bracket is accepted, since the loop looks for the bracket again after
// each comma.
bool readStrings(const std::string& line, std::size_t at, std::vector<std::string>& values) {
    if (at >= line.size() || line[at] != '[') return false;
    ++at;
    values.clear();
    for (;;) {
        skipSpaces(line, at);
        if (at < line.size() && line[at] == ']') return atEnd(line, at + 1);
        std::string value;
        if (!readQuoted(line, at, value)) return false;
        values.push_back(value);
        skipSpaces(line, at);
        if (at < line.size() && line[at] == ',') ++at;
        else if (at >= line.size() || line[at] != ']') return false;
    }
}

bool readCount(const std::string& text, std::size_t& value) {
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // Six digits at most, so stoul cannot overflow or throw: 999999 passes, 1000000 is refused,
    // and so is "12a", because text follows the digits.
    if (end == 0 || end > 6 || !atEnd(text, end)) return false;
    value = static_cast<std::size_t>(std::stoul(text.substr(0, end)));
    return true;
}

bool readSwitch(const std::string& text, bool& value) {
    for (const bool candidate : {true, false}) {
        const std::string word = candidate ? "true" : "false";
        // The rest of the text is checked too, so "trueish" is not taken for true.
        if (text.compare(0, word.size(), word) == 0 && atEnd(text, word.size())) {
            value = candidate;
            return true;
        }
    }
    return false;
}

// value is set only after the whole text has been accepted.
bool readText(const std::string& text, std::optional<std::string>& value) {
    std::size_t at = 0;
    std::string read;
    if (!readQuoted(text, at, read) || !atEnd(text, at)) return false;
    value = read;
    return true;
}

// One "key = value" line into the state; false when the value is not of the key's kind.
bool takeLine(const std::string& key, const std::string& value, KeptState& state) {
    // A key that comes twice is read twice, and the later line wins. A key that does not come at
    // all leaves its field at the default.
    if (key == "port") return readText(value, state.port);
    if (key == "connected") return readSwitch(value, state.connected);
    if (key == "view") return readCount(value, state.view);
    if (key == "trend_window") return readCount(value, state.trendWindow);
    if (key == "trend_lanes") return readSwitch(value, state.trendLanes);
    if (key == "trend_clock") return readSwitch(value, state.trendClock);
    if (key == "trend_hidden") return readStrings(value, 0, state.trendHidden);
    if (key == "limits") return readStrings(value, 0, state.limits);
    if (key == "recording") return readSwitch(value, state.recording);
    if (key == "recordings") return readText(value, state.recordingsFolder);
    if (key == "pictures") return readText(value, state.picturesFolder);
    if (key == "publish") return readText(value, state.publishUrl);
    if (key == "metrics") return readText(value, state.metricsAddress);
    if (key == "influx") return readText(value, state.influxUrl);
    // Its value is not looked at. KeptState has no place for it, so keptStateText does not write
    // it back.
    return true;  // a later version's key
}

}  // namespace

// A new field has to be added here, in keptStateText and in takeLine.
bool KeptState::operator==(const KeptState& other) const {
    return port == other.port && connected == other.connected && view == other.view &&
           trendWindow == other.trendWindow && trendLanes == other.trendLanes && trendClock == other.trendClock &&
           trendHidden == other.trendHidden && limits == other.limits && recording == other.recording &&
           recordingsFolder == other.recordingsFolder && picturesFolder == other.picturesFolder &&
           publishUrl == other.publishUrl && metricsAddress == other.metricsAddress && influxUrl == other.influxUrl;
}

// An optional value that is not set gets no line, and so reads back as not set; the other fields
// are always written.
std::string keptStateText(const KeptState& state) {
    std::string text = "# What the TQR350 panel keeps between starts; it rewrites this file itself.\n";
    const auto line = [&text](const char* key, const std::string& value) {
        text += std::string(key) + " = " + value + "\n";
    };
    if (state.port) line("port", quoted(*state.port));
    line("connected", state.connected ? "true" : "false");
    line("view", std::to_string(state.view));
    line("trend_window", std::to_string(state.trendWindow));
    const auto array = [](const std::vector<std::string>& texts) {
        std::string joined = "[";
        // The size is 1 while only the bracket is there, so the first text gets no comma: ["a",
        // "b"].
        for (const std::string& text : texts) joined += (joined.size() > 1 ? ", " : "") + quoted(text);
        return joined + "]";
    };
    line("trend_lanes", state.trendLanes ? "true" : "false");
    line("trend_clock", state.trendClock ? "true" : "false");
    line("trend_hidden", array(state.trendHidden));
    line("limits", array(state.limits));
    line("recording", state.recording ? "true" : "false");
    if (state.recordingsFolder) line("recordings", quoted(*state.recordingsFolder));
    if (state.picturesFolder) line("pictures", quoted(*state.picturesFolder));
    if (state.publishUrl) line("publish", quoted(*state.publishUrl));
    if (state.metricsAddress) line("metrics", quoted(*state.metricsAddress));
    if (state.influxUrl) line("influx", quoted(*state.influxUrl));
    return text;
}

std::optional<KeptState> parseKeptState(const std::string& text, std::string& problem) {
    KeptState state;
    std::istringstream lines(text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // The file is read as binary, so a line ending in CR LF still carries its CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            problem = "line " + std::to_string(number) + ": not text";
            return std::nullopt;
        }
        // Blank lines and comment lines are skipped but counted, so the number in a problem
        // matches the file.
        if (atEnd(line, 0)) continue;
        // The first = ends the key; later ones, as in a URL's query, belong to the value.
        const std::size_t equals = line.find('=');
        std::size_t keyStart = 0;
        skipSpaces(line, keyStart);
        std::size_t keyEnd = equals == std::string::npos ? line.size() : equals;
        while (keyEnd > keyStart && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t')) --keyEnd;
        const std::string key = line.substr(keyStart, keyEnd - keyStart);
        bool plainKey = !key.empty();
        for (const char c : key)
            plainKey = plainKey && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
        if (equals == std::string::npos || !plainKey) {
            problem = "line " + std::to_string(number) + ": not a \"key = value\" line";
            return std::nullopt;
        }
        std::size_t valueStart = equals + 1;
        skipSpaces(line, valueStart);
        if (!takeLine(key, line.substr(valueStart), state)) {
            problem = "line " + std::to_string(number) + ": the value of " + key + " is not of its kind";
            return std::nullopt;
        }
    }
    return state;
}

// The path is empty when there is no settings folder; loadKeptState takes that as nothing kept.
std::filesystem::path keptStateFile() {
    const std::optional<std::filesystem::path> folder = settingsFolder();
    return folder ? *folder / "state.toml" : std::filesystem::path();
}

KeptStateLoad loadKeptState(const std::filesystem::path& file) {
    KeptStateLoad load;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // A first start is no damage: no file gives the default state without a console line.
    if (file.empty() || status.type() == std::filesystem::file_type::not_found) return load;
    std::string problem;
    // Type and size are checked before opening, so a folder or a huge file is not read into
    // memory.
    if (status.type() != std::filesystem::file_type::regular) problem = "not a regular file";
    else if (std::filesystem::file_size(file, error) > largestStateFile || error) problem = "too large to be ours";
    else {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.good() && !in.eof()) problem = "cannot be read";
        else if (const std::optional<KeptState> state = parseKeptState(text.str(), problem)) load.state = *state;
    }
    // An empty problem means that the state was read; an empty file counts as that too and gives
    // the defaults.
    if (problem.empty()) return load;
    std::filesystem::path setAside = file;
    // Appended to the whole name: state.toml becomes state.toml.damaged.
    setAside += ".damaged";
    // The rename moves the damaged file out of the way, so the next start does not meet it again.
    // If it fails, error holds the reason and the file stays where it is.
    std::filesystem::rename(file, setAside, error);
    load.consoleLine = "Kept state " + file.string() + " is damaged (" + problem + "): " +
                       (error ? "it could not be set aside (" + error.message() + ")" : "set aside as " + setAside.string()) +
                       "; the panel starts as new";
    return load;
}
