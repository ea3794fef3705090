/*
 * Takes the panel's state through its text form and through a file on disk, and checks that it
 * comes back equal. The first tests stay in memory: they write a state as text, parse it again,
 * and expect wrong text to be refused with a message that names the line. The later ones save and
 * load real files in a scratch folder. There a missing file gives a new state silently, while a
 * damaged one is moved aside and reported in one console line.
 */
#include "app/kept_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_text.hpp"
#include "scratch_folder.hpp"

namespace fs = std::filesystem;

namespace {

// A field added to KeptState needs a value here that differs from its default: a field that is
// never written would otherwise still compare equal after the round trip.
KeptState everything() {
    KeptState state;
    state.port = "ttyUSB0";
    state.connected = true;
    state.view = 3;
    state.trendWindow = 2;
    state.trendLanes = true;
    state.trendClock = true;
    state.trendHidden = {"C2", "C4"};
    state.limits = {"C1=-1.5:2.1/0.05", "C4=0:"};
    state.recording = true;
    state.recordingsFolder = "/home/zo\xC3\xAB/My \"Data\"\\runs";  // quotes, a backslash, UTF-8
    // The tab and the byte 0x01 are control characters, so the text form has to carry more than
    // printable characters through unchanged.
    state.picturesFolder = std::string("/tmp/a\tb\x01", 9);
    state.publishUrl = "mqtt://bench@localhost:1884/lab";
    state.metricsAddress = "127.0.0.1:9100";
    state.influxUrl = "http://localhost:8086/write?db=lab";
    return state;
}

}  // namespace

TEST(KeptStateText, ReadsBackWhatItWrote) {
    std::string problem;
    // The new state covers empty texts and lists, the full one covers values that need quoting.
    for (const KeptState& state : {KeptState{}, everything()}) {
        const std::optional<KeptState> read = parseKeptState(keptStateText(state), problem);
        ASSERT_TRUE(read) << problem << "\n" << keptStateText(state);
        EXPECT_TRUE(*read == state) << keptStateText(state);
    }
}

TEST(KeptStateText, RefusesANulByte) {
    std::string problem;
    // The length is given because a plain C string would end at the NUL: 9 bytes for the first
    // line, then 9 up to the a, the NUL, the quote and the line end make 21.
    EXPECT_FALSE(parseKeptState(std::string("view = 1\nport = \"a\0\"\n", 21), problem));
    EXPECT_EQ(problem, "line 2: not text");
}

TEST(KeptStateText, TakesCommentsBlankLinesLineEndsAndLaterKeys) {
    std::string problem;
    // The unknown key zoom is passed over rather than refused, so a file holding keys this parser
    // does not know still loads.
    const auto read = parseKeptState("# kept\r\n\r\nview = 2 # the trend\r\nzoom = \"later\"\r\nconnected=true\n", problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->view, 2u);
    EXPECT_TRUE(read->connected);
}

TEST(KeptStateText, RefusesAnythingElseWithItsLine) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"view = -1", "line 1: the value of view is not of its kind"},
        {"view = \"1\"", "line 1: the value of view is not of its kind"},
        {"view = 99999999", "line 1: the value of view is not of its kind"},
        {"connected = yes", "line 1: the value of connected is not of its kind"},
        {"\nport = \"unended", "line 2: the value of port is not of its kind"},
        {"port = \"a\" b", "line 1: the value of port is not of its kind"},
        {"port = \"\\q\"", "line 1: the value of port is not of its kind"},
        {"limits = [\"C1=1:2\"", "line 1: the value of limits is not of its kind"},
        {"limits = [1]", "line 1: the value of limits is not of its kind"},
        {"just words", "line 1: not a \"key = value\" line"},
        {"= 3", "line 1: not a \"key = value\" line"},
        {"[table]", "line 1: not a \"key = value\" line"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseKeptState(c.text, problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

class KeptStateFile : public ScratchFolder {};

TEST_F(KeptStateFile, MissingStartsAsNewWithoutAWord) {
    const KeptStateLoad load = loadKeptState(folder / "tqr350" / "state.toml");
    EXPECT_TRUE(load.consoleLine.empty());
    EXPECT_TRUE(load.state == KeptState{});
}

TEST_F(KeptStateFile, SavedIsLoadedOwnerOnlyAndLeavesNothingBeside) {
    const fs::path file = folder / "tqr350" / "state.toml";  // the folder is made too
    std::string problem;
    ASSERT_TRUE(saveKeptState(file, KeptState{}, problem)) << problem;
    ASSERT_TRUE(saveKeptState(file, everything(), problem)) << problem;  // replaces it
    const KeptStateLoad load = loadKeptState(file);
    EXPECT_TRUE(load.consoleLine.empty()) << load.consoleLine;
    EXPECT_TRUE(load.state == everything());
    // One entry means that two saves left only the state file, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
#ifndef _WIN32
    // The mask drops bits such as set-group-ID, which a folder may inherit, and leaves the nine
    // access bits to compare.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
}

TEST_F(KeptStateFile, DamagedIsSetAsideAndTheNextSaveStartsAfresh) {
    const fs::path file = folder / "state.toml";
    const fs::path setAside = folder / "state.toml.damaged";
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder in its place
        const char* reason;
    };
    // The 200 KiB of # would read as one long comment, so only the size can be the reason for
    // refusing it.
    const Case cases[] = {
        {"garbage", "\x89PNG\r\n\x1a\n", "line 1: not a \"key = value\" line"},
        {"too large", std::string(200 * 1024, '#'), "too large to be ours"},
        {"a folder", "", "not a regular file"},
    };
    for (const Case& c : cases) {
        if (c.bytes.empty()) fs::create_directory(file);
        else std::ofstream(file, std::ios::binary) << c.bytes;
        const KeptStateLoad load = loadKeptState(file);
        EXPECT_TRUE(load.state == KeptState{}) << c.name;
        EXPECT_EQ(load.consoleLine, "Kept state " + file.string() + " is damaged (" + c.reason + "): set aside as " +
                                        setAside.string() + "; the panel starts as new")
            << c.name;
        // Set aside means moved, not copied: the path must be free for the save below.
        EXPECT_FALSE(fs::exists(file)) << c.name;
        if (!c.bytes.empty()) {
            EXPECT_EQ(fileText(setAside), c.bytes) << c.name;
        }
        std::string problem;
        EXPECT_TRUE(saveKeptState(file, everything(), problem)) << c.name << ": " << problem;
        EXPECT_TRUE(loadKeptState(file).state == everything()) << c.name;
        // Both paths are cleared so that the next case finds only what its own load put there.
        fs::remove(file);
        fs::remove_all(setAside);
    }
}
