#include "text/utf8_sequence.hpp"

namespace {

// How a sequence that begins with a given byte goes on: its length in bytes, and the range
// of its second byte (narrower than a continuation byte's for the leads whose sequences
// could be overlong, surrogates or above U+10FFFF). Length 0: the byte begins none.
struct SequenceRule {
    std::size_t length;
    unsigned char secondLowest = 0x80;
    unsigned char secondHighest = 0xBF;
};

SequenceRule ruleFor(unsigned char lead) {
    if (lead < 0x80) return {1};
    if (lead < 0xC2) return {0};  // a continuation byte, or the lead of an overlong pair
    if (lead < 0xE0) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead < 0xF0) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead < 0xF4) return {4};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0};
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const SequenceRule rule = ruleFor(lead);
    if (rule.length == 0) return {};
    if (rule.length == 1) return {1, true, lead};
    char32_t code = lead & (0xFFu >> (rule.length + 1));
    std::size_t taken = 1;
    for (; taken < rule.length && at + taken < text.size(); ++taken) {
        const auto byte = static_cast<unsigned char>(text[at + taken]);
        const bool fits = taken == 1 ? byte >= rule.secondLowest && byte <= rule.secondHighest : isContinuation(byte);
        if (!fits) break;
        code = (code << 6) | (byte & 0x3Fu);
    }
    if (taken < rule.length) return {taken, false, 0};
    return {taken, true, code};
}
