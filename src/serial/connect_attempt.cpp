/*
 * Prints the lines in order; flushing each keeps the two streams in step.
 */
#include "serial/connect_attempt.hpp"

#include <iostream>

void printConsoleLines(const std::vector<ConsoleLine>& lines) {
    for (const ConsoleLine& line : lines) {
        std::ostream& stream = line.stream == ConsoleLine::Stream::error ? std::cerr : std::cout;
        stream << line.text << std::flush;
    }
}
