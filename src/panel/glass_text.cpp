#include "panel/glass_text.hpp"

#include <string_view>

#include "text/utf8_sequence.hpp"

namespace {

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
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(bytes, i);
        text += sequence.wellFormed ? sequence.code : replacementCharacter;
        i += sequence.length;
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
