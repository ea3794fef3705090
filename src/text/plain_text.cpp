/*
 * Judges characters by their decoded code, so a C1 control written as two bytes is caught as well.
 * Empty text counts as plain.
 */
#include "text/plain_text.hpp"

bool isPlainCharacter(const Utf8Sequence& sequence) {
    if (!sequence.wellFormed) return false;
    const char32_t code = sequence.code;
    if (code == '\t' || code == '\r') return true;
    return code >= 0x20 && !(code >= 0x7f && code <= 0x9f);
}

bool isPlainText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, at);
        if (!isPlainCharacter(sequence)) return false;
        at += sequence.length;
    }
    return true;
}
