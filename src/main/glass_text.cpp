#include "glass_text.hpp"

#include <string_view>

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

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// One line without its "\n": control characters replaced, and cut to the columns.
std::u32string fitLine(std::u32string_view line, std::size_t columns) {
    const bool endsInReturn = !line.empty() && line.back() == U'\r';
    if (endsInReturn) line.remove_suffix(1);
    std::size_t width = 0;
    for (const char32_t c : line) width += c == U'\r' ? 0 : 1;

    const std::size_t kept = width <= columns ? width : (columns > 0 ? columns - 1 : 0);
    std::u32string fitted;
    std::size_t used = 0;
    for (const char32_t c : line) {
        if (c == U'\r') {
            fitted += c;
            continue;
        }
        if (used == kept) break;
        fitted += isControl(c) ? replacementCharacter : c;
        ++used;
    }
    if (width > columns && columns > 0) fitted += ellipsis;
    if (endsInReturn) fitted += U'\r';
    return fitted;
}

}  // namespace

std::u32string decodeUtf8(const std::string& bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const SequenceRule rule = ruleFor(lead);
        if (rule.length <= 1) {
            text += rule.length == 1 ? char32_t(lead) : replacementCharacter;
            ++i;
            continue;
        }
        char32_t code = lead & (0xFFu >> (rule.length + 1));
        std::size_t taken = 1;
        for (; taken < rule.length && i + taken < bytes.size(); ++taken) {
            const auto byte = static_cast<unsigned char>(bytes[i + taken]);
            const bool fits = taken == 1 ? byte >= rule.secondLowest && byte <= rule.secondHighest
                                         : isContinuation(byte);
            if (!fits) break;
            code = (code << 6) | (byte & 0x3Fu);
        }
        // A sequence cut short stands for one replacement; the byte that cut it is read anew.
        text += taken == rule.length ? code : replacementCharacter;
        i += taken;
    }
    return text;
}

std::u32string fitLinesToColumns(const std::u32string& text, std::size_t columns) {
    std::u32string fitted;
    fitted.reserve(text.size());
    std::size_t lineStart = 0;
    while (true) {
        const std::size_t lineEnd = text.find(U'\n', lineStart);
        const std::u32string_view line(text.data() + lineStart,
                                       (lineEnd == std::u32string::npos ? text.size() : lineEnd) - lineStart);
        fitted += fitLine(line, columns);
        if (lineEnd == std::u32string::npos) return fitted;
        fitted += U'\n';
        lineStart = lineEnd + 1;
    }
}
