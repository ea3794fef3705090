/*
 * Runs the CSV recorder on real files in a temporary folder and compares the bytes on disk, the
 * reason given for a refusal and the console's text. Each test of the fixture gets a folder and a
 * log path of its own; it may put something at that path, then starts a recorder and hands it
 * readings. Expected rows are made with recordingRow from the same values and instant, so one test
 * checks the row's format and the others check what reaches the file. The parameterised tests
 * cover files that are continued, files that are refused, and files moved or replaced between two
 * rows. Device, link and size limit tests depend on the platform.
 */
#include "outlets/csv/reading_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_capture.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#endif

namespace fs = std::filesystem;

namespace {

// The first line with its line end, 17 bytes, as it stands in a new file.
const std::string header = std::string(recordingHeader) + "\n";
// Hundredths of a volt: 150 is written as 1.50 and 1000 as 10.00. -50 must become -0.50, where the
// whole part is zero and cannot carry the sign.
const std::array<std::int32_t, 4> firstValues{150, 225, -50, 1000};
const std::array<std::int32_t, 4> secondValues{-5, 0, 99, -1234};

// The default time is taken anew at each call, so a test that compares whole rows has to pass one
// instant to both the recorder and the expected row.
CompleteReading readingOf(const std::array<std::int32_t, 4>& values,
                          std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) {
    return CompleteReading{values, when};
}

TEST(RecordingRow, TimeThenTheValuesInVolts) {
    const std::string row = recordingRow(readingOf(firstValues));
    // The time fills the first 29 characters, as in 2026-12-15T10:04:05.123+01:00. It is the
    // current time here, so only the rest can be compared with a fixed text.
    EXPECT_EQ(row.substr(29), ",1.50,2.25,-0.50,10.00\n");
}

std::string contentsOf(const fs::path& path) {
    // Binary mode, so that \r\n and \n are told apart on Windows too. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // Replaces what the file held. The unnamed stream closes at the end of the statement, so the
    // bytes are in the file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder in the system's temporary folder (on Windows a path like C:\...\Temp\...).
class RecorderFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name has one
        // The random number keeps two runs of the same test at one time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("tqr350-recorder-" + name + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Only the path is set; no file exists there until a test or a recorder makes one.
        log = folder / "readings.csv";
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test that passed.
        fs::remove_all(folder, ignored);
    }

    // Records the two value sets at fixed instants and returns their rows.
    std::string recordTwoRows(ReadingRecorder& recorder) {
        // Taken once, because each row is formatted twice: by the recorder and for the returned
        // text. The 250 ms give the two rows different times.
        const auto when = std::chrono::system_clock::now();
        recorder.record(readingOf(firstValues, when));
        recorder.record(readingOf(secondValues, when + std::chrono::milliseconds(250)));
        return recordingRow(readingOf(firstValues, when)) + recordingRow(readingOf(secondValues, when + std::chrono::milliseconds(250)));
    }

    fs::path folder;
    fs::path log;
    ConsoleCapture console;
};

struct AppendCase {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* kept;    // what stays in front of the new rows
};

// gtest prints a parameter through this operator; without it a failure would show the struct as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const AppendCase& c) { return out << c.name; }

class RecorderAppendTest : public RecorderFiles, public testing::WithParamInterface<AppendCase> {};

TEST_P(RecorderAppendTest, KeepsWhatIsThereAndAddsWholeRows) {
    const AppendCase& c = GetParam();
    // nullptr leaves the path without a file, while "" makes an empty one. Both must end up with
    // the header.
    if (c.before) writeFile(log, c.before);
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;
    EXPECT_TRUE(recorder.isRecording());
    const std::string rows = recordTwoRows(recorder);
    // The recorder is still open while the file is read, so each row has to reach the file when it
    // is recorded, not when the recorder ends.
    EXPECT_EQ(contentsOf(log), std::string(c.kept) + rows);
    // start itself says nothing on success; the line "Recording to" comes from startRecording.
    EXPECT_EQ(console.output(), "");
}

// The header is spelled out here instead of taken from the constant, so a change to the recorder's
// columns fails these cases. In WindowsLineEnds the row "x" is kept, which shows that only the
// first line is checked, and the new rows end in \n even after \r\n.
INSTANTIATE_TEST_SUITE_P(
    Files, RecorderAppendTest,
    testing::Values(AppendCase{"NewFile", nullptr, "time,C1,C2,C3,C4\n"},
                    AppendCase{"EmptyFile", "", "time,C1,C2,C3,C4\n"},
                    AppendCase{"HeaderOnly", "time,C1,C2,C3,C4\n", "time,C1,C2,C3,C4\n"},
                    AppendCase{"EarlierRows", "time,C1,C2,C3,C4\n2026-12-15T10:04:05.123+01:00,1.00,2.00,3.00,4.00\n",
                               "time,C1,C2,C3,C4\n2026-12-15T10:04:05.123+01:00,1.00,2.00,3.00,4.00\n"},
                    AppendCase{"WindowsLineEnds", "time,C1,C2,C3,C4\r\nx\r\n", "time,C1,C2,C3,C4\r\nx\r\n"},
                    // A last line left open gets its line end before the first new row.
                    AppendCase{"HeaderWithoutLineEnd", "time,C1,C2,C3,C4", "time,C1,C2,C3,C4\n"},
                    AppendCase{"LastRowWithoutLineEnd", "time,C1,C2,C3,C4\n2026-12-15T10:04:05.123+01:00,1.00",
                               "time,C1,C2,C3,C4\n2026-12-15T10:04:05.123+01:00,1.00\n"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

// The contents serve twice: they are written before the start and expected unchanged after it.
struct RefusedCase {
    const char* name;
    const char* before;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }

class RecorderRefusesTest : public RecorderFiles, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RecorderRefusesTest, AFileWithAnotherFirstLineAndLeavesItAlone) {
    writeFile(log, GetParam().before);
    ReadingRecorder recorder;
    std::string problem;
    EXPECT_FALSE(recorder.start(log.string(), problem));
    EXPECT_EQ(problem, "its first line is not time,C1,C2,C3,C4");
    EXPECT_FALSE(recorder.isRecording());
    // A recorder that was refused ignores a reading; the file must stay as it was.
    recorder.record(readingOf(firstValues));
    EXPECT_EQ(contentsOf(log), GetParam().before);
}

// Each first line differs from the header in one way: other names, one column more, a capital
// letter, an empty line in front, or only its beginning. "time" is not completed to a header,
// unlike a whole header that lacks just its line end. The binary contents hold no zero byte, so a
// plain C string carries them whole.
INSTANTIATE_TEST_SUITE_P(Files, RecorderRefusesTest,
                         testing::Values(RefusedCase{"OtherColumns", "t,V\n1,2\n"},
                                         RefusedCase{"MoreColumns", "time,C1,C2,C3,C4,C5\n"},
                                         RefusedCase{"OtherCase", "Time,C1,C2,C3,C4\n"},
                                         RefusedCase{"HeaderNotFirst", "\ntime,C1,C2,C3,C4\n"},
                                         RefusedCase{"ShortStart", "time"},
                                         RefusedCase{"Binary", "\x89PNG\r\n\x1a\n"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderFiles, RefusesAFolderAndAPathThatLeadsNowhere) {
    ReadingRecorder recorder;
    std::string problem;
    EXPECT_FALSE(recorder.start(folder.string(), problem));
    EXPECT_EQ(problem, "it is a folder");
    // Without this the text of the first refusal would still be there and the check below would
    // pass by itself.
    problem.clear();
    EXPECT_FALSE(recorder.start((folder / "missing" / "readings.csv").string(), problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(recorder.isRecording());
    // Neither refusal left anything behind: the missing folder was not created on the way.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(RecorderFiles, StartSaysWhereItRecordsOrWhyNot) {
    ReadingRecorder recorder;
    EXPECT_TRUE(startRecording(recorder, log.string()));
    EXPECT_EQ(console.output(), "Recording to " + log.string() + "\n");
    EXPECT_TRUE(console.flushed());

    ReadingRecorder refused;
    EXPECT_FALSE(startRecording(refused, folder.string()));
    // The captured output adds up, so the line of the first recorder comes first again.
    EXPECT_EQ(console.output(), "Recording to " + log.string() + "\nError: Cannot record to " + folder.string() +
                                  ": it is a folder\n");
}

// What happens to the file at the path while a recording runs, between two rows.
struct PathChangeCase {
    const char* name;
    const char* renamedTo;    // the file is moved there (nullptr: it is removed)
    const char* newContents;  // another file then takes the path (nullptr: none does)
    bool goesOn;              // the second row is written at the path
};

std::ostream& operator<<(std::ostream& out, const PathChangeCase& c) { return out << c.name; }

class RecorderPathChangeTest : public RecorderFiles, public testing::WithParamInterface<PathChangeCase> {};

// Wine removes a file that is still open only when its last handle closes, and until then
// neither frees its name nor reports it as pending deletion (Windows does both).
bool removalStaysUnseen() {
#ifdef _WIN32
    // ntdll is loaded in every Windows process, so asking for its handle is enough. Wine's exports
    // wine_get_version, which Windows does not have.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

TEST_P(RecorderPathChangeTest, GoesOnInANewFileAtThePathAndSaysSoOnce) {
    const PathChangeCase& c = GetParam();
    // Only the case without a new name removes the file; the others rename it and run under Wine
    // as well.
    if (!c.renamedTo && removalStaysUnseen()) GTEST_SKIP() << "Wine keeps a removed open file at its path";
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;
    // One instant for all three rows, so that the expected text can be built from it later.
    const auto when = std::chrono::system_clock::now();
    recorder.record(readingOf(firstValues, when));

    // The recorder still has the file open at this point, so its handle now leads to a file that
    // is no longer at the path.
    if (c.renamedTo) fs::rename(log, folder / c.renamedTo);
    else fs::remove(log);
    if (c.newContents) writeFile(log, c.newContents);
    // This reading is the first after the change, and must be written at the path, not to the
    // moved file. The next one shows that the notice is not repeated.
    recorder.record(readingOf(secondValues, when));
    recorder.record(readingOf(secondValues, when));

    const std::string noticed =
        "Recording to " + log.string() + ": the file was removed or replaced; going on in a new file\n";
    const std::string secondRows = recordingRow(readingOf(secondValues, when)) + recordingRow(readingOf(secondValues, when));
    if (c.renamedTo) {
        // The moved file ends with the row recorded before the move.
        EXPECT_EQ(contentsOf(folder / c.renamedTo), header + recordingRow(readingOf(firstValues, when)));
    }
    if (c.goesOn) {
        EXPECT_EQ(console.output(), noticed);
        // No new file and an empty one both get a header; a file with contents keeps them in front
        // of the rows.
        EXPECT_EQ(contentsOf(log), (c.newContents && *c.newContents ? c.newContents : header.c_str()) + secondRows);
        EXPECT_TRUE(recorder.isRecording());
    } else {
        // The change is noticed first, then the new file is refused for its first line. The third
        // reading comes after the end and adds no further message.
        EXPECT_EQ(console.output(), noticed + "Error: Recording to " + log.string() +
                                      " stopped: its first line is not time,C1,C2,C3,C4\n");
        EXPECT_EQ(contentsOf(log), c.newContents);
        EXPECT_FALSE(recorder.isRecording());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecorderPathChangeTest,
    testing::Values(PathChangeCase{"Removed", nullptr, nullptr, true},
                    PathChangeCase{"RenamedAway", "readings.csv.1", nullptr, true},
                    PathChangeCase{"RotatedToAnEmptyFile", "readings.csv.1", "", true},
                    PathChangeCase{"ReplacedByAnEarlierRecording", "readings.csv.1",
                                   "time,C1,C2,C3,C4\n2026-12-15T10:04:05.123+01:00,1.00,2.00,3.00,4.00\n", true},
                    PathChangeCase{"ReplacedByAnotherFile", "readings.csv.1", "t,V\n1,2\n", false}),
    [](const testing::TestParamInfo<PathChangeCase>& info) { return std::string(info.param.name); });

// Both recorders live in one process, so the hold on the file has to work between two handles of
// the same process, not only between programs. The inner block ends the first recorder before the
// last start.
TEST_F(RecorderFiles, ASecondRecorderIsKeptOutOfTheFileAndOfItsSuccessor) {
    std::string problem;
    {
        ReadingRecorder first;
        ASSERT_TRUE(first.start(log.string(), problem)) << problem;
        first.record(readingOf(firstValues));
        const std::string before = contentsOf(log);

        ReadingRecorder second;
        EXPECT_FALSE(second.start(log.string(), problem));
        EXPECT_EQ(problem, "another program is recording to it");
        EXPECT_FALSE(second.isRecording());
        EXPECT_EQ(contentsOf(log), before);

        // The new file after a removal is held as well.
        fs::remove(log);
        // Recording after the removal makes the new file at the path, so the second recorder is
        // now refused by a different file than before.
        first.record(readingOf(secondValues));
        ASSERT_TRUE(first.isRecording());
        EXPECT_FALSE(second.start(log.string(), problem));
        EXPECT_EQ(problem, "another program is recording to it");
    }
    ReadingRecorder later;  // the first one has ended: the file is free again
    EXPECT_TRUE(later.start(log.string(), problem)) << problem;
}

#ifdef _WIN32
TEST_F(RecorderFiles, TakesAWindowsPathWithDriveLetterAndBackslashes) {
    const std::string path = log.string();
    // The checks below read the first three characters, so a shorter path has to end the test
    // here.
    ASSERT_GE(path.size(), 3u);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(path, problem)) << problem;
    const std::string rows = recordTwoRows(recorder);
    EXPECT_EQ(contentsOf(log), header + rows);
}

// A device name in any form is refused before it is opened: it may be the instrument's port.
TEST_F(RecorderFiles, RefusesDeviceNamesWithoutOpeningThem) {
    for (const std::string path : {"NUL", "nul", "\\\\.\\NUL", "CON:", "COM3", "\\\\.\\COM3"}) {
        ReadingRecorder recorder;
        std::string problem;
        EXPECT_FALSE(recorder.start(path, problem)) << path;
        EXPECT_EQ(problem, "it is a device, not a file") << path;
    }
}
#else
// Only a regular file takes rows. Everything else is refused before it is opened: a device
// may be the instrument's own port, which must never receive a byte.
TEST_F(RecorderFiles, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
    // This end plays the instrument: what is written to the port's path can be read here.
    // O_NONBLOCK lets the read at the end return at once when nothing came, and O_NOCTTY keeps the
    // terminal from becoming the controlling one of the test.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied into a
    // string.
    const std::string port = ptsname(terminal);
    const std::string pipe = (folder / "pipe").string();
    // Nobody reads from this pipe, so a recorder that opened it for writing before looking at its
    // type could wait there forever.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = (folder / "socket").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The size must be strictly smaller, so that a zero byte from
    // the initialisation above is left to end the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path) << socketPath;
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket at the path; nothing has to listen on it.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A link is judged by what it leads to, so both links must be refused as devices.
    fs::create_symlink(port, folder / "port-link");
    fs::create_symlink("/dev/null", folder / "null-link");

    const std::string device = "it is a device, not a file";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {{"/dev/full", device},
                 {"/dev/null", device},
                 {port, device},
                 {(folder / "port-link").string(), device},
                 {(folder / "null-link").string(), device},
                 {pipe, "it is a pipe, not a file"},
                 {socketPath, "it is a socket, not a file"},
                 {folder.string(), "it is a folder"}};
    for (const auto& c : cases) {
        ReadingRecorder recorder;
        std::string problem;
        EXPECT_FALSE(recorder.start(c.path, problem)) << c.path;
        EXPECT_EQ(problem, c.reason) << c.path;
        EXPECT_FALSE(recorder.isRecording()) << c.path;
        recorder.record(readingOf(firstValues));
    }
    char byte = 0;
    EXPECT_EQ(read(terminal, &byte, 1), -1) << "the port received a byte";
    // EAGAIN means that no byte is waiting. On Linux it also shows that the port was not opened
    // and closed again, since reading here would then give EIO.
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(console.output(), "");
    close(listener);
    close(terminal);
}

TEST_F(RecorderFiles, RecordsThroughALinkToAFile) {
    const fs::path link = folder / "link.csv";
    // The link's target does not exist yet; the recorder has to create it through the link.
    fs::create_symlink(log, link);
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(link.string(), problem)) << problem;
    const std::string rows = recordTwoRows(recorder);
    EXPECT_EQ(contentsOf(log), header + rows);
    // The link must not be replaced by a regular file of its own name.
    EXPECT_TRUE(fs::is_symlink(link));
}

// A file size limit takes the first bytes of a row and refuses the rest, as a full disk can.
TEST_F(RecorderFiles, ARowCutShortIsTakenBackWhole) {
    // With the header already there, start has nothing to add, and the size limit set below cuts
    // into the row alone.
    writeFile(log, header);
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // fails with an error that the recorder can report.
    const auto previousAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // 17 bytes of header and 10 more make 27, while the first row has 52: its first 10 bytes fit
    // and the rest is refused. Only the soft limit is lowered, because a process without
    // privileges could not raise the hard one again.
    limited.rlim_cur = header.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    recorder.record(readingOf(firstValues));
    recorder.record(readingOf(secondValues));  // the recording has ended: nothing more is said
    // The limit holds for every file this process writes, so it is lifted before anything else is
    // checked. It goes before the signal's action is restored, so that a write in between cannot
    // end the process.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousAction);

    // The 10 bytes that did fit are gone again, so no partial row is left.
    EXPECT_EQ(contentsOf(log), header);
    EXPECT_EQ(console.output(), "Error: Recording to " + log.string() + " stopped: File too large\n");
    EXPECT_FALSE(recorder.isRecording());
}
#endif

}  // namespace
