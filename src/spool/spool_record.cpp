/*
 * Turns spool records into bytes and back, working on strings with no file access. Encoding puts
 * the kind byte before the body, then prefixes the length and checksum of the two; decoding checks
 * both before it hands out a record. A caller walks a file's contents by calling decodeSpoolRecord
 * with the same position until it gets End or Torn.
 */
#include "spool/spool_record.hpp"

#include <array>

namespace {

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller makes sure that four bytes are there. Going through unsigned char keeps a byte such
// as 0x80 from being sign-extended over the higher ones.
std::uint32_t getU32(const std::string& data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    return value;
}

}  // namespace

std::uint32_t crc32(const char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length counts the kind byte too: the body "abc" gives length 4 and a record of 12 bytes.
std::string encodeSpoolRecord(SpoolRecordKind kind, const std::string& body) {
    std::string content;
    content.reserve(body.size() + 1);
    content.push_back(static_cast<char>(kind));
    content += body;
    std::string out;
    out.reserve(spoolRecordHeader + content.size());
    putU32(out, static_cast<std::uint32_t>(content.size()));
    putU32(out, crc32(content.data(), content.size()));
    out += content;
    return out;
}

std::string encodeSpoolNumber(std::uint64_t number) {
    std::string body;
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return body;
}

bool decodeSpoolNumber(const std::string& body, std::uint64_t& number) {
    if (body.size() != 8) return false;
    number = 0;
    for (int i = 0; i < 8; ++i) number |= static_cast<std::uint64_t>(static_cast<unsigned char>(body[i])) << (8 * i);
    return true;
}

// On Torn, at stays where the record began, so it tells how many bytes before it are intact.
SpoolDecode decodeSpoolRecord(const std::string& data, std::size_t& at, SpoolRecord& record) {
    if (at >= data.size()) return SpoolDecode::End;
    if (data.size() - at < spoolRecordHeader) return SpoolDecode::Torn;
    const std::uint32_t length = getU32(data, at);
    const std::uint32_t checksum = getU32(data, at + 4);
    // Length 0 is refused because the kind byte must be there; eight zero bytes would otherwise
    // pass, the CRC of nothing being 0.
    if (length == 0 || length > largestSpoolBody + 1 || data.size() - at - spoolRecordHeader < length)
        return SpoolDecode::Torn;
    const char* content = data.data() + at + spoolRecordHeader;
    if (crc32(content, length) != checksum) return SpoolDecode::Torn;
    const char kind = content[0];
    if (kind != 'B' && kind != 'R' && kind != 'F') return SpoolDecode::Torn;
    record.kind = static_cast<SpoolRecordKind>(kind);
    record.body.assign(content + 1, length - 1);
    if (record.kind != SpoolRecordKind::Reading && record.body.size() != 8) return SpoolDecode::Torn;
    at += spoolRecordHeader + length;
    return SpoolDecode::Record;
}
