/*
 * Decodes UTF-8 into characters and makes lines fit a width counted in characters. wrapToGlass is
 * the whole path: it breaks each line at blanks while the text is still bytes, joins the pieces
 * with "\n", then decodes the result and cuts whatever is still too wide. Bad input never stops
 * it, since a replacement character takes the place of what cannot be shown.
 */
#include "panel/glass_text.hpp"

#include <algorithm>
#include <string_view>

#include "text/utf8_sequence.hpp"

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// One line without its "\n": control characters replaced, and cut to the columns.
std::u32string fitLine(std::u32string_view line, std::size_t columns) {
    // A closing "\r" is set aside and put back last, as the break below would lose it on a cut
    // line.
    const bool endsInReturn = !line.empty() && line.back() == U'\r';
    if (endsInReturn) line.remove_suffix(1);
    std::size_t width = 0;
    for (const char32_t c : line) width += c == U'\r' ? 0 : 1;

    // A cut line gives its last column to the ellipsis: "abcdef" in 4 columns keeps "abc" and the
    // ellipsis. With 0 columns nothing visible is kept, not even the ellipsis.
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
        // The loop moves on only by this length, so it must be at least 1 for malformed bytes too.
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
        // Text that ends in "\n" has an empty last line, so its "\n" is kept.
        if (lineEnd == std::u32string::npos) return fitted;
        fitted += U'\n';
        lineStart = lineEnd + 1;
    }
}

std::vector<std::string> wrapLineAtBlanks(const std::string& line, std::size_t columns) {
    const auto columnsOf = [](const std::string& text) { return decodeUtf8(text).size(); };
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        const std::string word = line.substr(start, end - start);
        // With 5 columns "ab cd efg" gives "ab cd" and "efg". An empty piece is never pushed here,
        // so a first word that is too wide adds no blank line before it.
        if (!piece.empty() && columnsOf(piece + " " + word) > columns) {
            pieces.push_back(piece);
            piece = word;
        } else {
            piece += (piece.empty() ? "" : " ") + word;
        }
        start = end + 1;
    }
    pieces.push_back(piece);
    return pieces;
}

std::u32string wrapToGlass(const std::string& text, std::size_t columns) {
    std::string wrapped;
    bool first = true;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        for (const std::string& piece : wrapLineAtBlanks(text.substr(start, end - start), columns)) {
            // A flag rather than wrapped.empty(): a leading empty line leaves wrapped empty, yet
            // the next piece still needs its "\n".
            wrapped += (first ? "" : "\n") + piece;
            first = false;
        }
        start = end + 1;
    }
    return fitLinesToColumns(decodeUtf8(wrapped), columns);
}
