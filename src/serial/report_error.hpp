// A console report of a failure with where and when the program was built.
#pragma once

#include <cstdint>
#include <string>

void reportError(std::string message, std::string file, std::int32_t line);
