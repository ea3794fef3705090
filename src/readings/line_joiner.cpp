/*
 * Splits successive reads into lines at line feeds, carrying an unfinished line over to the next
 * read. Call nextLine until it returns nothing before the next take, which replaces the bytes
 * still waiting.
 */
#include "readings/line_joiner.hpp"

#include <cstring>

namespace {
constexpr char lineFeed = '\n';
}

void LineJoiner::restart(bool beginsInsideLine) {
    unfinished.clear();
    handedOut = false;
    skippingLine = false;
    firstMayBeRest = beginsInsideLine;
}

void LineJoiner::take(std::string_view readBytes) {
    dropHandedOutLine();
    bytes = readBytes;
    at = 0;
}

void LineJoiner::dropHandedOutLine() {
    // The line returned last may be a view of unfinished, so the buffer is emptied one call later,
    // not on return.
    if (!handedOut) return;
    unfinished.clear();
    handedOut = false;
}

LineJoiner::Line LineJoiner::handOut(std::string_view text, bool tooLong) {
    const Line line{text, tooLong, firstMayBeRest};
    firstMayBeRest = false;
    return line;
}

std::optional<LineJoiner::Line> LineJoiner::nextLine() {
    dropHandedOutLine();
    while (at < bytes.size()) {
        const char* const begin = bytes.data() + at;
        const std::size_t left = bytes.size() - at;
        const auto* const end = static_cast<const char*>(std::memchr(begin, lineFeed, left));
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - begin) : left;
        const bool ended = end != nullptr;
        at += ended ? length + 1 : length;

        if (skippingLine) {
            skippingLine = !ended;
            continue;
        }
        // Exactly longestLine bytes still pass. A longer line is handed out once, cut to that
        // length, and its rest is skipped up to the line feed, even across reads.
        if (unfinished.size() + length > longestLine) {
            unfinished.append(begin, longestLine - unfinished.size());
            skippingLine = !ended;
            handedOut = true;
            return handOut(unfinished, true);
        }
        if (!ended) {
            unfinished.append(begin, length);
            break;
        }
        if (unfinished.empty()) return handOut(std::string_view(begin, length), false);
        unfinished.append(begin, length);
        handedOut = true;
        return handOut(unfinished, false);
    }
    return std::nullopt;
}
