// Text from outside the program (instrument bytes, device names) made safe to print on a
// terminal.
#pragma once

#include <cstddef>
#include <string>

// The text with every byte that could act on a terminal, or that a journal would store as
// binary, written as "\xNN" (two upper-case hex digits): the control bytes below 0x20 but tab
// and carriage return, DEL, C1 controls in UTF-8 (U+0080 to U+009F), and every byte that is
// not part of well-formed UTF-8. Everything else, well-formed UTF-8 included, is kept as it is.
std::string consoleSafe(const std::string& text);

// consoleSafe of the text's first maxCharacters characters, with "..." when more followed: for
// error lines that echo what was typed, however long (a URL, a file name).
std::string consoleEcho(const std::string& text, std::size_t maxCharacters = 120);
