/*
 * Splits a file into lines through one fixed buffer and turns them into readings, reporting and
 * counting the bad ones. A successful open checks the header and notes where the rows begin; next
 * then pulls lines from readLine, which refills through fillBuffer, and gives them to
 * readRecordingRow. The count in consumed covers bytes taken into lines, not bytes loaded ahead,
 * and progress, rewind and the growth check all rest on it.
 */
#include "sources/recording_reader.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "outlets/csv/reading_recorder.hpp"
#include "sources/recording_row.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t bufferSize = 64 * 1024;
constexpr const char* byteOrderMark = "\xEF\xBB\xBF";

std::string typeProblem(fs::file_type type) {
    switch (type) {
        case fs::file_type::not_found: return "there is no such file";
        case fs::file_type::directory: return "it is a folder, not a recording";
        case fs::file_type::regular: return "";
        default: return "it is not a regular file (a FIFO, a device or a socket), not a recording";
    }
}

}  // namespace

RecordingReader::RecordingReader(ProblemReport problemReport)
    : report(std::move(problemReport)), buffer(bufferSize) {}

bool RecordingReader::open(const std::string& path, std::string& problem) {
    file.close();
    file.clear();
    bufferStart = bufferEnd = 0;
    consumed = lineNumber = skipped = 0;
    std::error_code error;
    const fs::path location = fs::u8path(path);
    const fs::file_status status = fs::status(location, error);
    // A missing file can set the error as well, so that one code passes on to typeProblem, which
    // has the plainer wording.
    if (error && error != std::errc::no_such_file_or_directory) {
        problem = error.message();
        return false;
    }
    problem = typeProblem(status.type());
    if (!problem.empty()) return false;
    size = fs::file_size(location, error);
    opened = location;
    // Binary, so that the bytes counted in consumed are offsets in the file, which rewind seeks
    // to.
    file.open(location, std::ios::binary);
    if (error || !file) {
        problem = "it cannot be opened for reading";
        return false;
    }
    std::string header;
    const bool anyLine = readLine(header, false);
    // A spreadsheet's save begins with UTF-8's byte order mark and ends its lines with CRLF.
    if (header.rfind(byteOrderMark, 0) == 0) header.erase(0, std::strlen(byteOrderMark));
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (!anyLine || header != recordingHeader) {
        file.close();
        problem = std::string("its first line is not ") + recordingHeader + ": it is not a recording";
        return false;
    }
    // Taken from the bytes consumed rather than the header's length, so a byte order mark and a
    // carriage return are included.
    headerBytes = consumed;
    return true;
}

// Call only when the buffer is used up, since it overwrites it from the front. A short last read
// sets eof but still delivers its gcount bytes; the call after it returns false.
bool RecordingReader::fillBuffer() {
    if (!file.is_open() || file.eof()) return false;
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    bufferStart = 0;
    bufferEnd = static_cast<std::size_t>(file.gcount());
    return bufferEnd > 0;
}

bool RecordingReader::readLine(std::string& line, bool wholeLine) {
    line.clear();
    bool any = false;
    while (true) {
        if (bufferStart == bufferEnd && !fillBuffer()) {
            if (any) ++lineNumber;
            return any;  // the last line, without a line feed
        }
        any = true;
        const char* begin = buffer.data() + bufferStart;
        const std::size_t available = bufferEnd - bufferStart;
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', available));
        const std::size_t taken = feed ? static_cast<std::size_t>(feed - begin) : available;
        if (line.size() <= longestLine) line.append(begin, std::min(taken, longestLine + 1 - line.size()));
        bufferStart += taken + (feed ? 1 : 0);
        consumed += taken + (feed ? 1 : 0);
        if (feed || (!wholeLine && line.size() > longestLine)) {
            ++lineNumber;
            return true;
        }
    }
}

// Takes the line number as an argument because lineNumber has already moved on to the line after
// the blank one.
void RecordingReader::reportBlank(std::uint64_t line) {
    ++skipped;
    report(line, "an empty line");
}

std::optional<CompleteReading> RecordingReader::next() {
    std::string line;
    std::optional<std::uint64_t> blankLine;
    while (readLine(line)) {
        // A blank last line (a spreadsheet's save ends with one) is no row; a blank line with
        // rows after it is malformed, reported once the next line shows it is not the last.
        if (blankLine) reportBlank(*blankLine);
        blankLine.reset();
        if (line.size() > longestLine) {
            ++skipped;
            report(lineNumber, "a line longer than " + std::to_string(longestLine) + " bytes");
            continue;
        }
        if (line.empty() || line == "\r") {
            blankLine = lineNumber;
            continue;
        }
        // A repeated header matches neither case below, so it is passed over without a report or a
        // count.
        RowOutcome row = readRecordingRow(line);
        if (row.kind == RowOutcome::Kind::reading) return row.reading;
        if (row.kind == RowOutcome::Kind::malformed) {
            ++skipped;
            report(lineNumber, row.problem);
        }
    }
    return std::nullopt;
}

void RecordingReader::rewind() {
    // Reading to the end leaves the fail bit set, and seekg would do nothing until it is cleared.
    file.clear();
    file.seekg(static_cast<std::streamoff>(headerBytes));
    bufferStart = bufferEnd = 0;
    consumed = headerBytes;
    lineNumber = 1;
    skipped = 0;
}

bool RecordingReader::grewPastRead() const {
    std::error_code error;
    const std::uintmax_t now = fs::file_size(opened, error);
    return !error && now > consumed;
}
