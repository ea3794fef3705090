/*
 * Keeps undelivered readings in one append-only file and hands them out in order for sending.
 * Readings are numbered in sequence from the file's Base record: those below front are done,
 * doneAhead holds the ranges acknowledged above it, and next is the number the coming reading
 * gets. sendNumber and sendOffset describe the same place, as a number and as a file position, and
 * must move together. Append and acknowledge change this state, commit writes the front and
 * flushes, and syncToDisk also forces the file to disk. Open comes first: it rebuilds the state
 * from the file.
 */
#include "spool/reading_spool.hpp"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "spool/spool_record.hpp"
#include "spool/sync_file.hpp"

namespace fs = std::filesystem;

namespace {

// Compacted when the done readings fill more than this and most of the file.
constexpr std::uint64_t compactAbove = 4u << 20;

std::string systemReason(int error) { return error ? std::strerror(error) : "an unknown error"; }

// A missing file is not a failure: data stays empty and the result is true, so a first start looks
// like an empty spool.
bool readWhole(const std::string& path, std::string& data, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return true;
        problem = "cannot read " + path + ": " + systemReason(errno);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) problem = "cannot read " + path;
    return !failed;
}

// One record of the file at offset, through the reader; false at the end or a record not yet
// whole.
bool readRecordAt(std::FILE* reader, std::uint64_t offset, SpoolRecord& record, std::uint64_t& size) {
    if (std::fseek(reader, static_cast<long>(offset), SEEK_SET) != 0) return false;
    std::string bytes(spoolRecordHeader, '\0');
    if (std::fread(bytes.data(), 1, spoolRecordHeader, reader) != spoolRecordHeader) return false;
    std::uint32_t length = 0;
    // The length is stored lowest byte first: bytes 44, 1, 0, 0 give 44 + 256 = 300.
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // Checked before the resize, so that a damaged length cannot ask for a huge buffer.
    if (length == 0 || length > largestSpoolBody + 1) return false;
    bytes.resize(spoolRecordHeader + length);
    if (std::fread(bytes.data() + spoolRecordHeader, 1, length, reader) != length) return false;
    std::size_t at = 0;
    if (decodeSpoolRecord(bytes, at, record) != SpoolDecode::Record) return false;
    size = at;
    return true;
}

}  // namespace

// A last attempt to save the front and the buffered readings; a destructor has nobody to report a
// failure to.
ReadingSpool::~ReadingSpool() {
    std::string ignored;
    if (writer) syncToDisk(ignored);
    closeFiles();
}

void ReadingSpool::closeFiles() {
    if (writer) std::fclose(writer);
    if (reader) std::fclose(reader);
    writer = reader = nullptr;
}

// Opening in append mode proves that the file can be written without touching its contents, and
// creates it when it is missing.
bool ReadingSpool::checkFolder(const std::string& folder, const std::string& fileName, std::string& problem) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        problem = error ? error.message() : "a file of that name is in the way";
        return false;
    }
    const std::string path = (fs::path(folder) / fileName).string();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        problem = "cannot write " + path + ": " + systemReason(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

// Replays the records to find the numbers again. A Base of 10, three readings and a Front of 12
// give next = 13 and front = 12, so only reading 12 is still undelivered.
bool ReadingSpool::open(const std::string& folder, const std::string& fileName, std::size_t limit, Recovery& recovery,
                        std::string& problem) {
    closeFiles();
    recovery = Recovery{};
    maxReadings = limit > 0 ? limit : 1;
    if (!checkFolder(folder, fileName, problem)) return false;
    std::error_code error;
    filePath = (fs::path(folder) / fileName).string();

    std::string data;
    if (!readWhole(filePath, data, problem)) return false;
    std::size_t at = 0;
    std::size_t good = 0;
    SpoolRecord record;
    std::uint64_t base = 0;
    bool first = true;
    readingBytes = readingsInFile = 0;
    SpoolDecode result;
    while ((result = decodeSpoolRecord(data, at, record)) == SpoolDecode::Record) {
        std::uint64_t number = 0;
        if (record.kind == SpoolRecordKind::Base && first && decodeSpoolNumber(record.body, number)) {
            base = next = front = number;
        } else if (record.kind == SpoolRecordKind::Reading) {
            // good is still the end of the previous record here, which is where this first reading
            // starts.
            if (readingsInFile == 0) sendOffset = good;
            ++next;
            ++readingsInFile;
            readingBytes += at - good;
        } else if (record.kind == SpoolRecordKind::Front && decodeSpoolNumber(record.body, number)) {
            if (number > front) front = number;
        }
        first = false;
        good = at;
    }
    if (readingsInFile == 0) sendOffset = good;
    // A front past the last reading found would make next - front wrap around, as both are
    // unsigned.
    if (front > next) front = next;
    // Cut back to the end of the last whole record. Records appended behind torn bytes would be
    // lost to the next open, whose scan stops there.
    if (result == SpoolDecode::Torn) {
        recovery.tornBytes = data.size() - good;
        fs::resize_file(filePath, good, error);
        if (error) {
            problem = "cannot cut the torn record off " + filePath + ": " + error.message();
            return false;
        }
    }
    // Sending starts at the file's first reading, matching sendOffset; takeToSend passes over
    // those below front.
    sendNumber = base;
    frontWritten = front;
    fileSize = good;
    doneAhead.clear();
    doneAheadCount = 0;
    writeFailed = false;
    if (!reopen(false, problem)) return false;
    // A new file begins with its Base; a write that fails here refuses the folder at start.
    if (fileSize == 0) {
        if (!writeRaw(encodeSpoolRecord(SpoolRecordKind::Base, encodeSpoolNumber(0))) || !commit(problem)) {
            if (problem.empty()) problem = writeProblem;
            return false;
        }
        sendOffset = fileSize;
    }
    // Readings beyond the bound (a smaller --spool-max than last time): the oldest go.
    while (pending() > maxReadings) ++front;
    recovery.pending = pending();
    return true;
}

// Two handles on one file: the writer appends, while the reader seeks freely without disturbing
// it. If either cannot be opened, both are closed, so they are never left half open.
bool ReadingSpool::reopen(bool truncate, std::string& problem) {
    closeFiles();
    writer = std::fopen(filePath.c_str(), truncate ? "wb" : "ab");
    if (writer) reader = std::fopen(filePath.c_str(), "rb");
    if (!writer || !reader) {
        problem = "cannot write " + filePath + ": " + systemReason(errno);
        closeFiles();
        return false;
    }
    return true;
}

bool ReadingSpool::writeRaw(const std::string& bytes) {
    if (!writer) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), writer) != bytes.size()) {
        // Only the first failure since the last commit sets the text; commit reports it and clears
        // the flag.
        if (!writeFailed) writeProblem = "cannot write " + filePath + ": " + systemReason(errno);
        writeFailed = true;
        return false;
    }
    fileSize += bytes.size();
    return true;
}

// Returns how many readings were lost, the new one included if it could not be written. To make
// room, the oldest unsent reading goes first: with front 5, next 8 and sendNumber 7 that is 7,
// since 5 and 6 are already sent and may yet be acknowledged. With sendNumber 8 nothing is unsent,
// and 5 goes.
std::size_t ReadingSpool::append(const std::string& payload) {
    std::size_t dropped = 0;
    while (pending() >= maxReadings) {
        std::uint64_t oldestUnsent = sendNumber > front ? sendNumber : front;
        while (oldestUnsent < next && isDone(oldestUnsent)) ++oldestUnsent;
        markDone(oldestUnsent < next ? oldestUnsent : front);
        ++dropped;
    }
    const std::string bytes = encodeSpoolRecord(SpoolRecordKind::Reading, payload);
    if (writeRaw(bytes)) {
        ++next;
        ++readingsInFile;
        readingBytes += bytes.size();
    } else {
        ++dropped;
    }
    return dropped;
}

// Example: from 5, next 10 and done ranges [3, 6) and [8, 9). The first range counts only 5, the
// second counts 8, so 10 - 5 - 2 = 3 remain: 6, 7 and 9.
std::size_t ReadingSpool::unsent() const {
    const std::uint64_t from = sendNumber > front ? sendNumber : front;
    std::uint64_t done = 0;  // of the ranges done, the part not yet taken
    for (auto range = doneAhead.upper_bound(from); range != doneAhead.begin();) {
        --range;
        if (range->second > from) done += range->second - std::max(range->first, from);
        break;
    }
    for (auto range = doneAhead.upper_bound(from); range != doneAhead.end(); ++range) done += range->second - range->first;
    return static_cast<std::size_t>(next - from - done);
}

void ReadingSpool::markDone(std::uint64_t number) {
    // Repeated or unknown numbers are ignored, so doneAheadCount counts each reading once.
    if (number < front || number >= next || isDone(number)) return;
    // Ranges are keyed by their first number, with the end exclusive, and neighbours are merged.
    // With front 5 and [7, 8) done, marking 6 gives [6, 8); marking 5 then gives [5, 8), which
    // begins at the front, so front becomes 8 and the range goes.
    auto after = doneAhead.upper_bound(number);
    std::uint64_t first = number, end = number + 1;
    if (after != doneAhead.end() && after->first == end) {
        end = after->second;
        after = doneAhead.erase(after);
    }
    if (after != doneAhead.begin()) {
        auto before = std::prev(after);
        if (before->second == first) {
            first = before->first;
            doneAhead.erase(before);
        }
    }
    doneAhead[first] = end;
    ++doneAheadCount;
    // The front moves over a range that begins at it.
    auto lowest = doneAhead.begin();
    if (lowest->first == front) {
        doneAheadCount -= lowest->second - lowest->first;
        front = lowest->second;
        doneAhead.erase(lowest);
    }
}

bool ReadingSpool::isDone(std::uint64_t number) const {
    if (number < front) return true;
    // Of the ranges that start at or before number, only the last can hold it, because ranges do
    // not overlap.
    auto range = doneAhead.upper_bound(number);
    if (range == doneAhead.begin()) return false;
    --range;
    return number < range->second;
}

// Readings handed out stay undelivered until acknowledged; only the sending position moves.
std::vector<ReadingSpool::Entry> ReadingSpool::takeToSend(std::size_t max) {
    std::vector<Entry> taken;
    if (!reader || max == 0 || unsent() == 0) return taken;
    // The reader is a separate handle and cannot see bytes still in the writer's buffer.
    if (writer) std::fflush(writer);
    SpoolRecord record;
    std::uint64_t size = 0;
    while (taken.size() < max && sendNumber < next && readRecordAt(reader, sendOffset, record, size)) {
        sendOffset += size;
        // Base and Front records take up space in the file but no number, so only the offset moves
        // past them.
        if (record.kind != SpoolRecordKind::Reading) continue;
        const std::uint64_t number = sendNumber++;
        if (isDone(number)) continue;
        taken.push_back({number, std::move(record.body)});
    }
    return taken;
}

// Moves the sending position back, for instance after a lost connection. With next 13 and three
// readings in the file, it restarts at 10.
void ReadingSpool::resendUndelivered() {
    // From the file's first reading: the ones done are passed over.
    sendNumber = next - readingsInFile;
    std::uint64_t offset = 0;
    SpoolRecord record;
    std::uint64_t size = 0;
    if (writer) std::fflush(writer);
    while (reader && readRecordAt(reader, offset, record, size) && record.kind != SpoolRecordKind::Reading) offset += size;
    sendOffset = offset;
}

void ReadingSpool::acknowledge(std::uint64_t number) { markDone(number); }

bool ReadingSpool::commit(std::string& problem) {
    // Only the front is recorded. Readings done ahead of it are known in memory alone, and count
    // as undelivered again after the next open.
    if (front != frontWritten && writeRaw(encodeSpoolRecord(SpoolRecordKind::Front, encodeSpoolNumber(front))))
        frontWritten = front;
    if (writer && std::fflush(writer) != 0 && !writeFailed) {
        writeProblem = "cannot write " + filePath + ": " + systemReason(errno);
        writeFailed = true;
    }
    if (writeFailed) {
        problem = writeProblem;
        // Cleared once reported, so that the next commit can succeed if writing works again.
        writeFailed = false;
        return false;
    }
    const std::uint64_t average = readingsInFile ? readingBytes / readingsInFile : 0;
    // An estimate from the average record size. Readings done above the front count as live,
    // because compacting keeps them. A 6 MiB file with 2 MiB live is compacted; with 3 MiB live it
    // is not.
    const std::uint64_t live = average * (next - front);
    if (fileSize > compactAbove && live * 2 < fileSize) return compact(problem);
    return true;
}

// The undelivered readings into a new file, which then takes the old one's place: a crash
// meanwhile leaves one or the other whole.
bool ReadingSpool::compact(std::string& problem) {
    const std::string newPath = filePath + ".new";
    std::FILE* out = std::fopen(newPath.c_str(), "wb");
    if (!out) {
        problem = "cannot write " + newPath + ": " + systemReason(errno);
        return false;
    }
    // The new file's Base is the front, so the readings kept hold their numbers and no Front
    // record is needed.
    std::string header = encodeSpoolRecord(SpoolRecordKind::Base, encodeSpoolNumber(front));
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    std::uint64_t outSize = header.size();
    std::uint64_t newSendOffset = outSize;
    std::uint64_t newReadingBytes = 0;
    std::uint64_t number = next - readingsInFile;
    std::uint64_t offset = 0;
    SpoolRecord record;
    std::uint64_t size = 0;
    std::fflush(writer);
    while (ok && readRecordAt(reader, offset, record, size)) {
        offset += size;
        if (record.kind != SpoolRecordKind::Reading) continue;
        const std::uint64_t current = number++;
        if (current < front) continue;  // the ones done above the front are kept: they hold their numbers
        // Carries the sending position over: the same reading, at its place in the new file.
        if (current == sendNumber) newSendOffset = outSize;
        const std::string bytes = encodeSpoolRecord(SpoolRecordKind::Reading, record.body);
        ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        outSize += bytes.size();
        newReadingBytes += bytes.size();
    }
    if (sendNumber >= next) newSendOffset = outSize;
    // The contents must be on the disk before the rename, or a crash could leave the file's name
    // on incomplete data.
    ok = ok && std::fflush(out) == 0 && syncFile(out);
    std::fclose(out);
    std::error_code error;
    if (ok) {
        // Both handles are closed first, since Windows does not replace a file that is open this
        // way.
        closeFiles();
        fs::rename(newPath, filePath, error);
    }
    if (!ok || error) {
        fs::remove(newPath, error);
        problem = "cannot compact " + filePath;
        // The old file stays in use, with counters and offsets untouched; the result is false even
        // when the reopening succeeds.
        return reopen(false, problem) && false;
    }
    readingsInFile = next - front;
    readingBytes = newReadingBytes;
    fileSize = outSize;
    // Readings below the front are not in the new file, so a sending position behind it moves up
    // to the first record after the Base.
    if (sendNumber < front) {
        sendNumber = front;
        newSendOffset = header.size();
    }
    sendOffset = newSendOffset;
    frontWritten = front;
    return reopen(false, problem);
}

// Commit comes first: it empties the writer's buffer, and it may compact, which replaces the
// writer that is then synced.
bool ReadingSpool::syncToDisk(std::string& problem) {
    if (!commit(problem)) return false;
    if (writer && !syncFile(writer)) {
        problem = "cannot put " + filePath + " on the disk: " + systemReason(errno);
        return false;
    }
    return true;
}
