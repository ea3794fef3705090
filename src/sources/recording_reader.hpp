// Reads a recording made with --record row by row, in constant memory: a file of millions of
// rows opens at once. Every row is checked as it is read; a malformed one is handed to the
// problem callback with its line number and skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "readings/complete_reading.hpp"

class RecordingReader {
public:
    // Called for each malformed row: its line number (the header is line 1) and what is wrong.
    using ProblemReport = std::function<void(std::uint64_t line, const std::string& problem)>;

    // A line longer than this is malformed (a recorder's row takes about 80 bytes); only this
    // much of it is ever held.
    static constexpr std::size_t longestLine = 1024;

    explicit RecordingReader(ProblemReport report);

    // Opens the file and checks that it is a recording: a regular file (not a folder, a FIFO
    // or a device) whose first line is the recorder's header (after a UTF-8 byte order mark,
    // before a carriage return, as a spreadsheet saves it). False with the reason in problem.
    bool open(const std::string& path, std::string& problem);

    // The next good row as a reading stamped with its recorded time; empty at the end of the
    // file (or when it cannot be read further).
    std::optional<CompleteReading> next();

    // Back to the first row.
    void rewind();

    // Bytes of the file read up to the end of the last row handed out, and the file's size at
    // the open (a file that grows reads past it).
    std::uint64_t bytesRead() const { return consumed; }
    std::uint64_t fileSize() const { return size; }
    // At the end of the file: whether it has grown past what was read (it is being written
    // to), so that the rows added were not read.
    bool grewPastRead() const;
    // Rows skipped as malformed since the open or the last rewind.
    std::uint64_t skippedRows() const { return skipped; }

private:
    // The next line without its line feed into line; false at the end of the file. A line too
    // long is cut to longestLine + 1 bytes; without wholeLine its rest is not even read (the
    // header of a file that may have no line feed at all).
    bool readLine(std::string& line, bool wholeLine = true);
    bool fillBuffer();
    void reportBlank(std::uint64_t line);

    ProblemReport report;
    std::ifstream file;
    std::filesystem::path opened;
    std::vector<char> buffer;
    std::size_t bufferStart = 0;
    std::size_t bufferEnd = 0;
    std::uint64_t size = 0;
    std::uint64_t headerBytes = 0;
    std::uint64_t consumed = 0;
    std::uint64_t lineNumber = 0;
    std::uint64_t skipped = 0;
};
