// Where the publisher's console lines go.
#pragma once

#include <functional>
#include <string>

// Called on the publisher's courier thread, one whole line at a time, without its line end.
using ConsoleLineSink = std::function<void(const std::string& line)>;

// Writes the line and a line end to std::cout in one piece and flushes.
void printConsoleLine(const std::string& line);
