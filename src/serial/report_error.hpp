// A console report of a failure with where and when the program was built.
#pragma once

#include <cstdint>
#include <string>

// Prints the message, "Build: <date> at <time>" and "File: <file>:<line>", flushing each.
void reportError(std::string message, std::string file, std::int32_t line);

// The compiler's build date ("Dec  5 2026") with single blanks between its parts ("Dec 5 2026").
std::string buildDateText(const std::string& compilerDate);
