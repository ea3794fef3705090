/*
 * Writes small files into a temporary folder and checks how RecordingReader opens them, steps
 * through their rows and reports what it skips. The fixture's callback collects each report, so a
 * test can compare the rows that next() returned with the lines that were refused. A test opens a
 * path first, then calls next() until it returns nothing; byte counts, rewinding and growth are
 * checked from that state.
 */
#include "sources/recording_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "recording_file.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// One call of the reader's callback, kept so that line numbers can be compared after the file has
// been read.
struct Report {
    std::uint64_t line;
    std::string problem;
};

class Reader : public testing::Test {
protected:
    // The lambda only stores this here: reports is constructed after reader, so the callback may
    // run only once the whole fixture is built.
    RecordingReader reader{[this](std::uint64_t line, const std::string& problem) {
        reports.push_back({line, problem});
    }};
    std::vector<Report> reports;
    RecordingFolder folder{"reader"};
};

// The sizes matter to the byte counts below: the header is 17 bytes and firstRow 51, line feeds
// included.
const std::string header = "time,C1,C2,C3,C4\n";
const std::string firstRow = "2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,-1.15\n";
const std::string secondRow = "2026-12-15T10:04:05.653+01:00,0.54,2.11,1.16,-1.16\n";

TEST_F(Reader, FilesThatAreNotRecordingsAreRefused) {
    // Each refusal needs its own cause in the text. The binary case passes the length 10 so that
    // its two zero bytes are kept, and the long case has no line feed in 3000000 bytes, so its
    // first line never ends.
    const std::pair<std::string, const char*> cases[] = {
        {folder.write("empty.csv", ""), "its first line is not time,C1,C2,C3,C4"},
        {folder.write("binary.csv", std::string("\x89PNG\r\n\x1a\n\0\0", 10) + std::string(5000, '\xff')),
         "its first line is not"},
        {folder.write("foreign.csv", "time,V1,V2\n" + firstRow), "its first line is not"},
        {folder.write("headerless.csv", firstRow), "its first line is not"},
        {folder.write("long.csv", std::string(3000000, 'x')), "its first line is not"},
        {(folder.root / "absent.csv").string(), "there is no such file"},
        {folder.root.string(), "it is a folder"},
    };
    // One reader tries all the paths, so a refused open must leave it able to open again.
    for (const auto& [path, problem] : cases) {
        SCOPED_TRACE(path);
        std::string said;
        EXPECT_FALSE(reader.open(path, said));
        EXPECT_NE(said.find(problem), std::string::npos) << said;
    }
}

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until something opens it for writing. Nothing does
// here, so a reader that simply opened the path would hang the test instead of failing it.
TEST_F(Reader, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = (folder.root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string problem;
    EXPECT_FALSE(reader.open(fifo, problem));
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
    EXPECT_FALSE(reader.open("/dev/null", problem));
}
#endif

TEST_F(Reader, MalformedRowsAreReportedWithTheirLineAndSkipped) {
    const std::string path =
        folder.write("mixed.csv", header + firstRow + "2026-12-15T10:04:05.123+01:00,0.53\n" +
                                      "2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,-1.1\n" + "\n" +
                                      std::string(5000, ',') + "\n" + header + "time,C1\r\n" + secondRow +
                                      "2026-12-15T10:04:06.000+01:00,0.55");  // the last line open
    std::string problem;
    ASSERT_TRUE(reader.open(path, problem)) << problem;
    std::vector<std::int32_t> firstChannel;
    while (const auto reading = reader.next()) firstChannel.push_back(reading->hundredths[0]);
    EXPECT_EQ(firstChannel, (std::vector<std::int32_t>{53, 54}));
    std::vector<std::uint64_t> lines;
    for (const Report& report : reports) lines.push_back(report.line);
    // Line 7 is our header again (two recordings joined): not a fault.
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{3, 4, 5, 6, 8, 10}));
    EXPECT_NE(reports[3].problem.find("longer than 1024 bytes"), std::string::npos) << reports[3].problem;
    EXPECT_EQ(reader.skippedRows(), 6u);
    // Skipped lines and the last line without a line feed count as read too, so the two sizes meet
    // at the end.
    EXPECT_EQ(reader.bytesRead(), reader.fileSize());
}

TEST_F(Reader, RewindPlaysFromTheFirstRowAgain) {
    const std::string path = folder.write("two.csv", header + firstRow + secondRow);
    std::string problem;
    ASSERT_TRUE(reader.open(path, problem)) << problem;
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.bytesRead(), header.size() + firstRow.size());
    ASSERT_TRUE(reader.next());
    // The end is reached before the rewind, so rewind() has to undo that state as well as the
    // position.
    EXPECT_FALSE(reader.next());
    reader.rewind();
    const auto again = reader.next();
    ASSERT_TRUE(again);
    // 210 is C2 of the first row; the second row would give 211.
    EXPECT_EQ(again->hundredths[1], 210);
    EXPECT_EQ(reader.bytesRead(), header.size() + firstRow.size());
}

// What a spreadsheet saves: a byte order mark, CRLF line ends, an empty last line.
TEST_F(Reader, ASpreadsheetsSaveReadsAsTheRecording) {
    // Takes off the line feed and puts CRLF in its place.
    const std::string crlfFirst = firstRow.substr(0, firstRow.size() - 1) + "\r\n";
    const std::string crlfSecond = secondRow.substr(0, secondRow.size() - 1) + "\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"crlf.csv", "time,C1,C2,C3,C4\r\n" + crlfFirst + crlfSecond},
        {"bom.csv", "\xEF\xBB\xBF" + header + firstRow + secondRow},
        {"empty-last.csv", header + firstRow + secondRow + "\n"},
        {"all.csv", "\xEF\xBB\xBFtime,C1,C2,C3,C4\r\n" + crlfFirst + crlfSecond + "\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        std::string problem;
        // Reopening the same reader must start each file afresh, or 53 and 54 would not come first
        // every time.
        ASSERT_TRUE(reader.open(folder.write(name, bytes), problem)) << name << ": " << problem;
        std::vector<std::int32_t> firstChannel;
        while (const auto reading = reader.next()) firstChannel.push_back(reading->hundredths[0]);
        EXPECT_EQ(firstChannel, (std::vector<std::int32_t>{53, 54})) << name;
        EXPECT_EQ(reader.skippedRows(), 0u) << name;
    }
    // Covers all four files, since reports is not cleared between them. The message is evaluated
    // only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front().line << ": " << reports.front().problem;
}

TEST_F(Reader, AFileThatGrewPastItsEndIsTold) {
    const std::string path = folder.write("growing.csv", header + firstRow);
    std::string problem;
    ASSERT_TRUE(reader.open(path, problem)) << problem;
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.grewPastRead());
    // The temporary stream closes at the end of this statement, so the row is in the file before
    // the next check.
    std::ofstream(path, std::ios::binary | std::ios::app) << secondRow;
    EXPECT_TRUE(reader.grewPastRead());
}

}  // namespace
