/*
 * Checks how readings are formatted as CSV rows and how a recorder adds them to a file. The
 * formatting tests need no file; the others share a fixture that gives each test its own empty
 * folder and captures the console. They start a recorder on a path, hand it readings and compare
 * the file byte for byte, usually while the recorder is still alive, so a row has to reach the
 * file with its record call. Refused paths must leave what is there untouched, and the POSIX tests
 * make a write fail in the middle of a recording, which has to end it with a single message.
 */
#include "reading_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_capture.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

const std::string header = std::string(recordingHeader) + "\n";
// Hundredths of a volt, one per channel: the row shows these as 1.50, 2.25, -0.50 and 10.00.
const std::array<std::int32_t, 4> firstValues{150, 225, -50, 1000};
const std::array<std::int32_t, 4> secondValues{-5, 0, 99, -1234};

// A test that compares whole rows has to pass the time itself and use it again for the expected
// row, since two calls with the default would carry different times.
CompleteReading readingOf(const std::array<std::int32_t, 4>& values,
                          std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) {
    return CompleteReading{values, when};
}

struct VoltsCase {
    std::int32_t hundredths;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const VoltsCase& c) { return out << c.hundredths; }

class FormatVoltsTest : public testing::TestWithParam<VoltsCase> {};

TEST_P(FormatVoltsTest, TwoDecimalsFromTheHundredths) {
    EXPECT_EQ(formatVolts(GetParam().hundredths), GetParam().text);
}

// -5 is the case where the sign is easily lost, because -5 / 100 is 0 in integers. INT32_MIN has
// no positive counterpart in 32 bits, so its size can't be taken by negating it in that type.
INSTANTIATE_TEST_SUITE_P(Values, FormatVoltsTest,
                         testing::Values(VoltsCase{0, "0.00"}, VoltsCase{5, "0.05"}, VoltsCase{99, "0.99"},
                                         VoltsCase{150, "1.50"}, VoltsCase{1000, "10.00"}, VoltsCase{-5, "-0.05"},
                                         VoltsCase{-50, "-0.50"}, VoltsCase{-100, "-1.00"},
                                         VoltsCase{-1234, "-12.34"}, VoltsCase{INT32_MAX, "21474836.47"},
                                         VoltsCase{INT32_MIN, "-21474836.48"}));

TEST(RecordingRow, TimeThenTheValuesInVolts) {
    const std::string row = recordingRow(readingOf(firstValues));
    // The time stamp fills the first 29 characters, so the rest begins with the comma in front of
    // C1.
    EXPECT_EQ(row.substr(29), ",1.50,2.25,-0.50,10.00\n");
}

// Binary mode keeps \r\n as it is on Windows. A file that can't be opened gives an empty string,
// the same as an empty file.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a recorder opens it. Earlier contents are replaced.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder in the system's temporary folder (on Windows a path like C:\...\Temp\...).
class RecorderFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name has one
        folder = fs::temp_directory_path() / ("tqr350-recorder-" + name);
        // Clears what an interrupted earlier run of the same test may have left; an old
        // readings.csv would otherwise turn a new-file case into an append.
        fs::remove_all(folder);
        fs::create_directories(folder);
        log = folder / "readings.csv";
    }
    void TearDown() override {
        // With an error code the removal reports a failure there instead of throwing. The
        // recorders are local to the test bodies and already destroyed by now, which matters on
        // Windows, where an open file usually can't be removed.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Records the two value sets at fixed instants and returns their rows.
    std::string recordTwoRows(ReadingRecorder& recorder) {
        // One instant serves both the recorded and the expected rows; the second row lies 250 ms
        // later, so the two time stamps differ.
        const auto when = std::chrono::system_clock::now();
        recorder.record(readingOf(firstValues, when));
        recorder.record(readingOf(secondValues, when + std::chrono::milliseconds(250)));
        return recordingRow(readingOf(firstValues, when)) + recordingRow(readingOf(secondValues, when + std::chrono::milliseconds(250)));
    }

    fs::path folder;
    // Only a path: SetUp does not create the file, and the tests that need one write it first.
    fs::path log;
    ConsoleCapture console;
};

struct AppendCase {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* kept;    // what stays in front of the new rows
};

std::ostream& operator<<(std::ostream& out, const AppendCase& c) { return out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class RecorderAppendTest : public RecorderFiles, public testing::WithParamInterface<AppendCase> {};

TEST_P(RecorderAppendTest, KeepsWhatIsThereAndAddsWholeRows) {
    const AppendCase& c = GetParam();
    if (c.before) writeFile(log, c.before);
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;
    EXPECT_TRUE(recorder.isRecording());
    const std::string rows = recordTwoRows(recorder);
    EXPECT_EQ(contentsOf(log), std::string(c.kept) + rows);
    // start itself prints nothing on success; the "Recording to" message belongs to
    // startRecording.
    EXPECT_EQ(console.text(), "");
}

// The header is written only where the file is missing or empty. A header ending in \r\n is
// accepted and stays so, while new rows end in \n. An unfinished last row is kept as it is and
// merely closed with a line end.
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
    // A record call after a refused start must be harmless, so callers need not ask isRecording
    // first.
    recorder.record(readingOf(firstValues));
    EXPECT_EQ(contentsOf(log), GetParam().before);
}

// The whole first line has to match, not just a part: MoreColumns begins with the full header, and
// ShortStart is itself the beginning of the header.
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
    // Emptied so that the message of the folder case can't satisfy the check for a message below.
    problem.clear();
    EXPECT_FALSE(recorder.start((folder / "missing" / "readings.csv").string(), problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(recorder.isRecording());
    // A failed start must not create the missing parent folder either.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(RecorderFiles, StartSaysWhereItRecordsOrWhyNot) {
    ReadingRecorder recorder;
    EXPECT_TRUE(startRecording(recorder, log.string()));
    EXPECT_EQ(console.text(), "Recording to " + log.string() + "\n");
    EXPECT_TRUE(console.flushed());

    ReadingRecorder refused;
    EXPECT_FALSE(startRecording(refused, folder.string()));
    // The captured text keeps growing, so the line of the first start is expected again in front
    // of the error.
    EXPECT_EQ(console.text(), "Recording to " + log.string() + "\nError: Cannot record to " + folder.string() +
                                  ": it is a folder\n");
}

#ifdef _WIN32
TEST_F(RecorderFiles, TakesAWindowsPathWithDriveLetterAndBackslashes) {
    const std::string path = log.string();
    ASSERT_GE(path.size(), 3u);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(path, problem)) << problem;
    const std::string rows = recordTwoRows(recorder);
    EXPECT_EQ(contentsOf(log), header + rows);
}
#else
TEST_F(RecorderFiles, AFailedWriteSaysSoOnceAndEndsTheRecording) {
    ReadingRecorder recorder;
    std::string problem;
    // /dev/full can be opened but refuses each write for lack of space, so the start succeeds and
    // the failure shows up while recording. The second record then finds the recording ended and
    // adds no message.
    ASSERT_TRUE(recorder.start("/dev/full", problem)) << problem;
    recorder.record(readingOf(firstValues));
    recorder.record(readingOf(secondValues));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(console.text(), "Error: Recording to /dev/full stopped: No space left on device\n");
}

// A pipe gets the header and the rows; one without a reader is refused, and a reader that
// goes away ends the recording instead of stopping the panel.
TEST_F(RecorderFiles, WritesToAPipeWhileItHasAReader) {
    const std::string pipe = (folder / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ReadingRecorder recorder;
    std::string problem;
    // Opening a pipe for writing normally waits for a reader and would hang the test here; the
    // expected message is what a non-blocking open gives instead.
    EXPECT_FALSE(recorder.start(pipe, problem));
    EXPECT_EQ(problem, "No such device or address");

    // The reader must be open before the second start. O_NONBLOCK lets it open without a writer
    // and keeps the read below from waiting when nothing has arrived.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(recorder.start(pipe, problem)) << problem;
    const auto when = std::chrono::system_clock::now();
    recorder.record(readingOf(firstValues, when));
    std::string received(4096, '\0');
    // read gives -1 on failure, which would become a huge size; the maximum turns it into an empty
    // text that fails the comparison.
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(reader, &received[0], received.size()))));
    EXPECT_EQ(received, header + recordingRow(readingOf(firstValues, when)));

    // With its last reader gone, the next write to the pipe raises SIGPIPE, whose default action
    // ends the process; the checks below are reached only if that is prevented.
    close(reader);
    recorder.record(readingOf(secondValues));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(console.text(), "Error: Recording to " + pipe + " stopped: Broken pipe\n");
}

// A file size limit takes the first bytes of a row and refuses the rest, as a full disk can.
TEST_F(RecorderFiles, ARowCutShortIsTakenBackWhole) {
    writeFile(log, header);
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with "File too large" instead.
    const auto previousAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // The header is 17 bytes long, so the limit is 27 and only the first 10 of the row's 52 bytes
    // fit. Only the soft limit is lowered, because a process may raise that again up to the hard
    // one.
    limited.rlim_cur = header.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    recorder.record(readingOf(firstValues));
    // The limit holds for the whole process, so it is lifted before the checks and whatever else
    // the test program writes.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousAction);

    // The 10 bytes that got through must be gone again, leaving the file at its 17 bytes.
    EXPECT_EQ(contentsOf(log), header);
    EXPECT_EQ(console.text(), "Error: Recording to " + log.string() + " stopped: File too large\n");
    EXPECT_FALSE(recorder.isRecording());
}
#endif

}  // namespace
