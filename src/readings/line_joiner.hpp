// Whole lines from the bytes of successive reads: the unfinished end of one read is kept and
// joined with the bytes of the next, so a line reads the same however the reads cut it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class LineJoiner {
public:
    // A line kept unfinished grows no longer than this: a longer line is handed on once, cut
    // to this length and marked, and the rest of it, up to its line feed, is dropped.
    static constexpr std::size_t longestLine = 256;

    struct Line {
        std::string_view text;  // without its line feed; valid until the next call
        bool tooLong = false;   // only the first longestLine bytes of a longer line
        // The first line since a restart inside a line: it may be the rest of a line whose
        // start never came, or a whole one; the caller tells them apart by what it expects.
        bool mayBeRest = false;
    };

    // Forgets the unfinished line (the bytes now come from a new connection); when they may
    // begin inside a line, their first line is marked mayBeRest.
    void restart(bool beginsInsideLine);

    // Starts on the bytes of the next read; they must stay in place while nextLine uses them.
    void take(std::string_view bytes);

    // The next line those bytes finish, or nothing once they are used up; an unfinished end
    // is then kept for the next read.
    std::optional<Line> nextLine();

    // The bytes of the unfinished line kept now (at most longestLine).
    std::size_t heldBytes() const { return unfinished.size(); }

private:
    void dropHandedOutLine();
    Line handOut(std::string_view text, bool tooLong);

    std::string_view bytes;
    std::size_t at = 0;
    std::string unfinished;      // the start of a line that no line feed has ended yet
    bool handedOut = false;      // unfinished was handed on as a line: empty it before going on
    bool skippingLine = false;   // dropping the rest of a line handed on too long
    bool firstMayBeRest = false; // the next line handed on is the first since a restart inside a line
};
