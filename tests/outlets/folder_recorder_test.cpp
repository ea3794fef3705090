/*
 * Tests the naming of recording files and the recorder that writes readings into a folder. A file
 * needs both the switch on and a port: switchOn starts it if a port is known, otherwise
 * portChanged does, and take then adds rows. The tests work on real files in a scratch folder and
 * check the lines returned to the user as well as the files' contents.
 */
#include "outlets/csv/folder_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "file_text.hpp"
#include "scratch_folder.hpp"

namespace fs = std::filesystem;

namespace {

// A folder that does not exist counts as empty; directory_iterator would throw for it.
std::set<fs::path> filesIn(const fs::path& folder) {
    std::set<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path());
    return files;
}

const CompleteReading reading{{53, 210, -115, 1000}, std::chrono::system_clock::now()};

}  // namespace

TEST(RecordingFileName, IsThePortsLastPartTheDateAndTheTime) {
    const auto at = std::chrono::system_clock::now();
    // Cuts off "x_", leaving the part that does not depend on the port: 10 characters of date, an
    // underscore, 8 of time and 4 of ".csv", 23 in all.
    const std::string stamp = recordingFileName("x", at).substr(2);  // "2027-01-04_21-35-12.csv"
    ASSERT_EQ(stamp.size(), 23u) << stamp;
    EXPECT_EQ(stamp.substr(4, 1) + stamp.substr(7, 1) + stamp.substr(10, 1), "--_");
    // The part after the last slash or backslash counts. Colon, blank and star each become an
    // underscore, and an empty port gives "port".
    const std::pair<const char*, const char*> ports[] = {
        {"/dev/ttyUSB0", "ttyUSB0_"}, {"COM3", "COM3_"}, {"\\\\.\\COM12", "COM12_"},
        {"usb:1-2 lab*", "usb_1-2_lab__"}, {"", "port_"}};
    for (const auto& [port, start] : ports) EXPECT_EQ(recordingFileName(port, at), start + stamp) << port;
}

class FolderRecorderFiles : public ScratchFolder {};

TEST_F(FolderRecorderFiles, EachSwitchOnMakesANewFileAndNeverTouchesOneThere) {
    const fs::path recordings = folder / "TQR350";  // made when first used
    fs::create_directories(recordings);
    // Whatever second the recordings begin in, a file of that name is there already.
    const auto now = std::chrono::system_clock::now();
    std::set<fs::path> before;
    // Names for this second and the next two are taken, so a recording begun within that time
    // meets an existing file.
    for (int second = 0; second < 3; ++second) {
        const fs::path there = recordings / recordingFileName("ttyUSB0", now + std::chrono::seconds(second));
        std::ofstream(there, std::ios::binary) << "keep me\n";  // the same bytes on Windows
        before.insert(there);
    }
    FolderRecorder recorder;
    recorder.portChanged("/dev/ttyUSB0");
    std::set<fs::path> made;
    for (int run = 0; run < 3; ++run) {
        const std::string line = recorder.switchOn(recordings);
        ASSERT_TRUE(recorder.isOn()) << line;
        EXPECT_EQ(line, "Recording to " + fs::path(recorder.filePath()).filename().string());
        recorder.take(reading);
        made.insert(recorder.filePath());
        // rbegin is the greatest path in the set, not the last one inserted, so this expects each
        // new file's name to sort after the earlier ones.
        EXPECT_EQ(recorder.switchOff(), "Recorded to " + fs::path(*made.rbegin()).filename().string());
    }
    // The set merges equal paths, so 3 means that no run used another's file, even within the same
    // second.
    ASSERT_EQ(made.size(), 3u);
    for (const fs::path& file : before) EXPECT_EQ(fileText(file), "keep me\n") << file;
    for (const fs::path& file : made) {
        EXPECT_EQ(before.count(file), 0u) << file;
        const std::string text = fileText(file);
        EXPECT_EQ(text.substr(0, 17), "time,C1,C2,C3,C4\n") << file;
        EXPECT_NE(text.find(",0.53,2.10,-1.15,10.00\n"), std::string::npos) << text;
    }
}

TEST_F(FolderRecorderFiles, SwitchedOnWithoutAPortStartsItsFileWhenOneOpens) {
    FolderRecorder recorder;
    EXPECT_EQ(recorder.switchOn(folder), "Recording once a port is open");
    EXPECT_TRUE(recorder.isOn());
    recorder.take(reading);  // no port: nowhere to go
    EXPECT_TRUE(filesIn(folder).empty());
    recorder.portChanged("ttyUSB0");
    // The file is there as soon as the port opens, before any reading is taken.
    ASSERT_EQ(filesIn(folder).size(), 1u);
    recorder.take(reading);
    recorder.portChanged("");  // the port lost: the file stays for its return
    recorder.portChanged("ttyUSB0");
    recorder.take(reading);
    EXPECT_EQ(filesIn(folder).size(), 1u);
    const std::string text = fileText(recorder.filePath());
    // Three readings were taken, but the one before the port opened is not written later. A second
    // header after the port's return would make it 4.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;  // the header and two rows
    recorder.portChanged("ttyUSB1");  // another port: a file of its own
    EXPECT_EQ(filesIn(folder).size(), 2u);
}

TEST_F(FolderRecorderFiles, AFolderThatCannotBeMadeLeavesItOffWithTheReason) {
    // No folder can be made below a plain file, whatever rights the user running the test has.
    std::ofstream(folder / "plain") << "a file, not a folder";
    FolderRecorder recorder;
    recorder.portChanged("ttyUSB0");
    const std::string line = recorder.switchOn(folder / "plain" / "TQR350");
    EXPECT_FALSE(recorder.isOn());
    // Checks only how the line begins; the reason after the colon is left open.
    EXPECT_EQ(line.rfind("Not recording: cannot create " + (folder / "plain" / "TQR350").string() + ": ", 0), 0u)
        << line;
}
