// The outcome of one connect: whether the port opened and, when it did not, what the console
// and the display glass are to say about it, held back so that the caller decides whether
// to print it (a retry prints the same failure only once).
#pragma once

#include <string>
#include <vector>

// One console line, with its line ends, and the stream it belongs to.
struct ConsoleLine {
    enum class Stream { output, error };
    Stream stream = Stream::output;
    std::string text;

    bool operator==(const ConsoleLine& other) const { return stream == other.stream && text == other.text; }
    bool operator!=(const ConsoleLine& other) const { return !(*this == other); }
};

struct ConnectAttempt {
    bool connected = false;
    std::vector<ConsoleLine> failureLines;  // empty when the port opened
    std::string notice;                     // the failure in a few words for the glass
};

// Writes each line to its stream, flushing after each.
void printConsoleLines(const std::vector<ConsoleLine>& lines);
