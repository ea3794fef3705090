/*
 * Drives a PanelKeeper the way a run of the panel does and checks what it applies, what it offers
 * the window and what it leaves on disk. Each keeper starts from a command line and a kept state;
 * most are then joined to a set of outlets, whose fan-out carries limits to the measures and port
 * changes to the keeper. Changes are checked twice, in the running program and in the state file
 * read afresh. Several tests build a second keeper to stand for the next start.
 */
#include "app/panel_keeper.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/reading_outlets.hpp"
#include "feed/reading_fan_out.hpp"
#include "measure/limit_band.hpp"
#include "scratch_folder.hpp"

namespace {

// enterText() takes a line's index and setupItems() is indexed by it, so the enumerators are
// converted once here.
constexpr std::size_t c1Limits = static_cast<std::size_t>(SetupLine::c1Limits);
constexpr std::size_t c2Limits = static_cast<std::size_t>(SetupLine::c2Limits);

class PanelKeeperState : public ScratchFolder {
protected:
    std::filesystem::path file() const { return folder / "tqr350" / "state.toml"; }
    // Reads the file again on each call, so a test sees what reached the disk and not what the
    // keeper holds in memory.
    KeptState saved() const { return loadKeptState(file()).state; }

    // The program's outlets, none started: the keeper's recorder and ear join their fan-out.
    struct Outlets {
        Outlets() { outlets.start(CommandLine{}); }
        ReadingOutlets outlets;
    };

    std::ostringstream console;
    Outlets first;
    // Declared after first because members are initialized in that order and this reference is
    // taken from it.
    ReadingFanOut& fanOut = first.outlets.fanOut();
};

// connected stays at its default, so the port is one to select at the next start but not one to
// open.
KeptState keptWithBand() {
    KeptState kept;
    kept.limits = {"C1=-1:0.5"};
    kept.port = "ttyUSB1";
    return kept;
}

}  // namespace

TEST_F(PanelKeeperState, TheCommandLineWinsOverWhatWasKept) {
    CommandLine given;
    given.limits = {"C2=0:5"};
    given.portName = "ttyUSB0";
    given.picturesFolder = "/srv/given";
    KeptState kept = keptWithBand();
    kept.picturesFolder = "/srv/kept";
    PanelKeeper keeper(given, file(), kept, console);
    keeper.join(first.outlets, true);
    // Limits are taken as a whole from one source: a band given for C2 alone also puts aside the
    // kept band for C1.
    EXPECT_FALSE(fanOut.measures().limits()[0]);  // the kept C1 band is not applied
    EXPECT_EQ(keeper.setupItems()[c2Limits].text, "0:5");
    EXPECT_EQ(keeper.portToConnect(), "ttyUSB0");
    EXPECT_EQ(keeper.portToSelect(), std::nullopt);
    EXPECT_EQ(keeper.picturesFolder(), "/srv/given");
    // A folder chosen on the glass takes over from the command line's for the rest of the run.
    EXPECT_EQ(keeper.enterText(static_cast<std::size_t>(SetupLine::picturesFolder), folder.string()), "");
    EXPECT_EQ(keeper.picturesFolder(), folder);

    PanelKeeper alone(CommandLine{}, file(), keptWithBand(), console);
    Outlets second;
    ReadingFanOut& other = second.outlets.fanOut();
    alone.join(second.outlets, true);
    ASSERT_TRUE(other.measures().limits()[0]);
    // Bounds are held in hundredths: 0.5 becomes 50.
    EXPECT_EQ(other.measures().limits()[0]->high, 50);
    EXPECT_EQ(alone.portToConnect(), std::nullopt);  // kept, but not connected at the end
    EXPECT_EQ(alone.portToSelect(), "ttyUSB1");
}

TEST_F(PanelKeeperState, ABandAppliesAtOnceIsKeptAndARefusedOneChangesNothing) {
    PanelKeeper keeper(CommandLine{}, file(), KeptState{}, console);
    keeper.join(first.outlets, true);
    // The text has no channel name, as the setup line implies it; the saved form adds it as C1=.
    // An empty answer means accepted, any other text is the problem to show.
    EXPECT_EQ(keeper.enterText(c1Limits, "-1:0.5/0.05"), "");
    ASSERT_TRUE(fanOut.measures().limits()[0]);
    EXPECT_EQ(fanOut.measures().limits()[0]->deadBand, 5);
    EXPECT_EQ(saved().limits, std::vector<std::string>{"C1=-1:0.5/0.05"});
    const std::size_t version = keeper.version();
    // In turn: low above high, more than two decimals, no number, and neither bound given.
    for (const char* wrong : {"5:1", "1.234:2", "abc", ":"}) {
        EXPECT_FALSE(keeper.enterText(c2Limits, wrong).empty()) << wrong;
        EXPECT_FALSE(fanOut.measures().limits()[1]) << wrong;
    }
    // An unchanged version shows that the refusals were not counted as changes.
    EXPECT_EQ(keeper.version(), version);
    EXPECT_EQ(saved().limits, std::vector<std::string>{"C1=-1:0.5/0.05"});
    EXPECT_EQ(keeper.enterText(c1Limits, ""), "");  // empty: no band
    EXPECT_FALSE(fanOut.measures().limits()[0]);
    EXPECT_TRUE(saved().limits.empty());
}

TEST_F(PanelKeeperState, AFolderMustBeAFullPathToAFolder) {
    PanelKeeper keeper(CommandLine{}, file(), KeptState{}, console);
    keeper.join(first.outlets, true);
    const auto recordings = static_cast<std::size_t>(SetupLine::recordingsFolder);
    EXPECT_EQ(keeper.enterText(recordings, "relative/runs"), "give the folder's full path");
    EXPECT_EQ(keeper.enterText(recordings, (folder / "later").string()), "");  // not there yet: made when used
    // This relies on the entry before it having been saved: the state file now exists and is no
    // folder. With nothing at that path, it would be accepted like the folder to be made later.
    EXPECT_EQ(keeper.enterText(recordings, file().string()), file().string() + " is not a folder");
    EXPECT_EQ(keeper.enterText(recordings, folder.string()), "");
    EXPECT_EQ(saved().recordingsFolder, folder.string());
}

TEST_F(PanelKeeperState, ThePortIsKeptConnectedWhenTheWindowClosesOnIt) {
    {
        PanelKeeper keeper(CommandLine{}, file(), KeptState{}, console);
        keeper.join(first.outlets, true);
        fanOut.portChanged("ttyUSB0");
        // Has to come before the port closes: after it, the empty port name is taken as the end of
        // the run and no longer as a disconnect by the user.
        keeper.windowClosing();
        fanOut.portChanged("");  // the end of the run closes it
    }
    EXPECT_EQ(saved().port, "ttyUSB0");
    EXPECT_TRUE(saved().connected);
    PanelKeeper next(CommandLine{}, file(), saved(), console);
    EXPECT_EQ(next.portToConnect(), "ttyUSB0");
    Outlets second;
    ReadingFanOut& other = second.outlets.fanOut();
    next.join(second.outlets, true);
    // The same call as above but without windowClosing() before it, so connected is cleared.
    other.portChanged("");  // DISCONNECT
    EXPECT_FALSE(saved().connected);
}

TEST_F(PanelKeeperState, TheTrendsLookIsKeptAndComesBackAtTheNextStart) {
    {
        PanelKeeper keeper(CommandLine{}, file(), KeptState{}, console);
        EXPECT_TRUE(keeper.keptTrendLook() == TrendLook{});  // as new: one axis, every channel
        TrendLook look;
        look.lanes = true;
        look.clockTime = true;
        // Kept the other way round, as the names of the hidden channels: false at index 1 and 3
        // becomes C2 and C4.
        look.shown = {true, false, true, false};
        keeper.trendLookChanged(look);
    }
    EXPECT_TRUE(saved().trendLanes);
    EXPECT_TRUE(saved().trendClock);
    EXPECT_EQ(saved().trendHidden, (std::vector<std::string>{"C2", "C4"}));
    const PanelKeeper next(CommandLine{}, file(), saved(), console);
    const TrendLook back = next.keptTrendLook();
    EXPECT_TRUE(back.lanes);
    EXPECT_TRUE(back.clockTime);
    EXPECT_EQ(back.shown, (std::array<bool, channelCount>{true, false, true, false}));
}
