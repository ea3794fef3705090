/*
 * Walks outside text one UTF-8 sequence at a time: plain characters are copied, and the bytes of
 * the rest are written as hex escapes. consoleEcho cuts the raw text first and escapes afterwards,
 * so the cut never splits an escape.
 */
#include "text/console_text.hpp"

#include "text/plain_text.hpp"

namespace {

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
        const Utf8Sequence sequence = utf8SequenceAt(text, at);
        if (isPlainCharacter(sequence)) {
            safe.append(text, at, sequence.length);
            at += sequence.length;
            continue;
        }
        // One byte at a time: the next byte of a broken sequence may begin a character.
        appendEscaped(safe, static_cast<unsigned char>(text[at]));
        ++at;
    }
    return safe;
}

std::string consoleEcho(const std::string& text, std::size_t maxCharacters) {
    std::size_t end = 0;
    // A broken sequence counts as one character even when its bytes print as several escapes.
    for (std::size_t count = 0; end < text.size() && count < maxCharacters; ++count)
        end += utf8SequenceAt(text, end).length;
    if (end >= text.size()) return consoleSafe(text);
    return consoleSafe(text.substr(0, end)) + "...";
}
