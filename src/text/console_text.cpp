#include "console_text.hpp"

#include "utf8_sequence.hpp"

namespace {

bool isSafeAscii(unsigned char byte) { return (byte >= 0x20 && byte != 0x7f) || byte == '\t' || byte == '\r'; }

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
        const Utf8Sequence sequence = utf8SequenceAt(text, at);
        const bool c1Control = sequence.wellFormed && sequence.code <= 0x9f;
        if (!sequence.wellFormed || c1Control) {
            // A byte outside any character: a stray C1 byte acts on some terminals, others show.
            if (byte <= 0x9f || c1Control) appendEscaped(safe, byte);
            else safe += text[at];
            ++at;
            continue;
        }
        safe.append(text, at, sequence.length);
        at += sequence.length;
    }
    return safe;
}

std::string consoleEcho(const std::string& text, std::size_t maxCharacters) {
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size() && count < maxCharacters; ++count)
        end += utf8SequenceAt(text, end).length;
    if (end >= text.size()) return consoleSafe(text);
    return consoleSafe(text.substr(0, end)) + "...";
}
