// The readings not yet acknowledged, kept on disk in order (spool_record.hpp): every reading
// is appended as it comes, and a Front record says which are done (delivered, or dropped when
// the spool was full). A logger killed and started again finds what it had not delivered, in
// order; a torn last record (a power cut mid-write) is cut off and said. Readings taken for
// sending and never acknowledged (the logger killed meanwhile) go out again at the next start:
// a duplicate, never a gap.
//
// Cost: a reading is one write() into the kernel's cache, which a killed process cannot lose;
// syncToDisk(), which the owner calls about once a second, bounds what a power cut loses to
// that second, where an fsync per reading would cost a disk flush per reading.
//
// One owner thread; no locking between processes (one spool folder per logger).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class ReadingSpool {
public:
    struct Recovery {
        std::size_t pending = 0;      // readings found not yet delivered
        std::uint64_t tornBytes = 0;  // bytes of a torn last record, cut off
    };
    struct Entry {
        std::uint64_t number = 0;
        std::string payload;
    };

    ReadingSpool() = default;
    ~ReadingSpool();
    ReadingSpool(const ReadingSpool&) = delete;
    ReadingSpool& operator=(const ReadingSpool&) = delete;

    // Whether FOLDER/fileName can be made and written (the folder is made if missing), before
    // anything else starts; false with the reason in problem.
    static bool checkFolder(const std::string& folder, const std::string& fileName, std::string& problem);

    // Opens (or makes) FOLDER/fileName, keeping at most maxReadings undelivered. False with
    // the reason in problem when the folder or the file cannot be made, read or written.
    bool open(const std::string& folder, const std::string& fileName, std::size_t maxReadings, Recovery& recovery,
              std::string& problem);

    // Appends one reading; when full the oldest not yet taken is dropped first (the taken ones
    // are on their way). Returns how many were dropped.
    std::size_t append(const std::string& payload);

    // Up to max readings not yet taken, oldest first.
    std::vector<Entry> takeToSend(std::size_t max);
    // Take again, from the oldest undelivered reading (a new connection that has lost what was
    // handed to the old one).
    void resendUndelivered();

    // The reading numbered so is delivered; any order.
    void acknowledge(std::uint64_t number);

    // Writes what changed into the file (the kernel's cache) and compacts it when most of it
    // is done with. False with the reason in problem when the file cannot be written.
    bool commit(std::string& problem);
    // commit(), then asks the system to put the file on the disk.
    bool syncToDisk(std::string& problem);

    // Readings not yet delivered (nor dropped), and of those the ones not yet taken.
    std::size_t pending() const { return static_cast<std::size_t>(next - front - doneAheadCount); }
    std::size_t unsent() const;
    std::size_t capacity() const { return maxReadings; }
    const std::string& path() const { return filePath; }

private:
    bool writeRaw(const std::string& bytes);
    bool reopen(bool truncate, std::string& problem);
    bool compact(std::string& problem);
    void closeFiles();
    void markDone(std::uint64_t number);
    bool isDone(std::uint64_t number) const;

    std::string filePath;
    std::size_t maxReadings = 0;
    std::FILE* writer = nullptr;
    std::FILE* reader = nullptr;
    std::uint64_t fileSize = 0;
    std::uint64_t readingBytes = 0;  // bytes of the file's reading records
    std::uint64_t readingsInFile = 0;

    std::uint64_t next = 0;        // the number the next reading gets
    std::uint64_t front = 0;       // every reading below it is done
    std::uint64_t frontWritten = 0;
    std::uint64_t sendNumber = 0;  // the next reading to take, at sendOffset in the file
    std::uint64_t sendOffset = 0;
    // Done above the front (acknowledged out of turn, or dropped behind a reading still on
    // its way): ranges [first, end), with how many readings they hold.
    std::map<std::uint64_t, std::uint64_t> doneAhead;
    std::uint64_t doneAheadCount = 0;
    bool writeFailed = false;
    std::string writeProblem;
};
