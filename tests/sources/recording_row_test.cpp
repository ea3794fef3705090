/*
 * Checks that readRecordingRow undoes what recordingRow writes, and that it sorts other lines into
 * malformed rows, each with a problem text, and the recording's own header. The lines are passed
 * in directly, without a file.
 */
#include "sources/recording_row.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "readings/local_time_text.hpp"
#include "outlets/csv/reading_recorder.hpp"

namespace {

using std::chrono::system_clock;

// Builds the time from whole milliseconds; the cast fits it to whatever tick system_clock has on
// the platform.
system_clock::time_point utc(long long secondsSinceEpoch, int milliseconds) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::milliseconds(secondsSinceEpoch * 1000 + milliseconds)));
}

// The value -5 is -0.05, where the sign stands before a zero whole part and is easily lost. The
// time has whole milliseconds, as the row text does, so it can come back exactly equal.
TEST(RecordingRow, ReadsTheRowTheRecorderWrites) {
    // 2026-12-15T09:04:05.123Z: 1797325445 s since the epoch.
    const CompleteReading written{{53, 210, -115, -5}, utc(1797325445, 123)};
    std::string line = recordingRow(written);
    line.pop_back();  // the line feed
    const RowOutcome row = readRecordingRow(line);
    ASSERT_EQ(row.kind, RowOutcome::Kind::reading) << row.problem;
    EXPECT_EQ(row.reading.hundredths, written.hundredths);
    EXPECT_EQ(row.reading.completedAt, written.completedAt);
    // Written again, it is the same row: what a replay recorded again relies on.
    EXPECT_EQ(recordingRow(row.reading), recordingRow(written));
}

TEST(RecordingRow, MalformedRowsSayWhatIsWrong) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // The header case has only four fields, yet it must be named as a wrong header and not as a
    // short row. The escape byte must come back as the text \x1B, so that printing the problem
    // sends no control sequence to a terminal.
    const Case cases[] = {
        {"2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15", "4 fields, a row has 5"},
        {"2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,1.00,2.00", "6 fields, a row has 5"},
        {"", "1 field, a row has 5"},
        {"yesterday,0.53,2.10,1.15,1.00", "the time 'yesterday' does not parse"},
        {"2026-12-15T10:04:05.123+01:00,0.53,2.1,1.15,1.00", "C2 '2.1' is not a number with two decimals"},
        {"2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,\x1b[2J", "C4 '\\x1B[2J' is not a number"},
        {"time,C1,C2,C3", "a header that is not time,C1,C2,C3,C4: 'time,C1,C2,C3'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RowOutcome row = readRecordingRow(c.line);
        EXPECT_EQ(row.kind, RowOutcome::Kind::malformed);
        EXPECT_NE(row.problem.find(c.problem), std::string::npos) << row.problem;
    }
    // A carriage return left by a CRLF line end is accepted after the header and after a row
    // alike.
    EXPECT_EQ(readRecordingRow("time,C1,C2,C3,C4\r").kind, RowOutcome::Kind::ownHeader);
    EXPECT_EQ(readRecordingRow("2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,1.00\r").kind,
              RowOutcome::Kind::reading);
}

}  // namespace
