// The spool file's records, apart from any file: each is a 4-byte length, a 4-byte CRC-32 of
// what follows it, a kind byte and a body, little-endian. A record whose length runs past the
// end, or whose checksum does not match, is torn (a power cut in the middle of its write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class SpoolRecordKind : char {
    Base = 'B',     // body: the number of the file's first reading (8 bytes)
    Reading = 'R',  // body: the reading's payload, as it goes out
    Front = 'F',    // body: every reading numbered below it is delivered or dropped (8 bytes)
};

struct SpoolRecord {
    SpoolRecordKind kind = SpoolRecordKind::Reading;
    std::string body;
};

// A body longer than this is taken for a torn length.
inline constexpr std::uint32_t largestSpoolBody = 1u << 20;
inline constexpr std::size_t spoolRecordHeader = 8;

std::uint32_t crc32(const char* data, std::size_t size);

// The record as bytes, ready to append.
std::string encodeSpoolRecord(SpoolRecordKind kind, const std::string& body);
std::string encodeSpoolNumber(std::uint64_t number);
bool decodeSpoolNumber(const std::string& body, std::uint64_t& number);

enum class SpoolDecode { Record, End, Torn };

// The record at data[at]: Record (and at moves past it), End when nothing is left, Torn when
// what is left is no whole, intact record.
SpoolDecode decodeSpoolRecord(const std::string& data, std::size_t& at, SpoolRecord& record);
