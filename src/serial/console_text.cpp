#include "console_text.hpp"

namespace {

bool isSafeAscii(unsigned char byte) { return (byte >= 0x20 && byte != 0x7f) || byte == '\t' || byte == '\r'; }

// The length of the well-formed UTF-8 character (of two bytes or more) that starts at
// text[at], or 0 when none does. Overlong forms and surrogates are not well-formed.
std::size_t utf8CharacterLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf)) return 0;
    }
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

}  // namespace

std::string consoleSafe(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (isSafeAscii(byte)) safe += text[at];
            else appendEscaped(safe, byte);
            ++at;
            continue;
        }
        const std::size_t length = utf8CharacterLength(text, at);
        const bool c1Control = length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
        if (length == 0 || c1Control) {
            // A byte outside any character: a stray C1 byte acts on some terminals, others show.
            if (byte <= 0x9f || c1Control) appendEscaped(safe, byte);
            else safe += text[at];
            ++at;
            continue;
        }
        safe.append(text, at, length);
        at += length;
    }
    return safe;
}
