/*
 * Prints failure reports to standard output, with the build date and time fixed when this source
 * was compiled.
 */
#include "serial/report_error.hpp"

#include <iostream>
#include <sstream>

std::string buildDateText(const std::string& compilerDate) {
    std::istringstream parts(compilerDate);
    std::string text;
    // Extraction skips runs of blanks, so blank input gives empty text.
    for (std::string part; parts >> part;) text += (text.empty() ? "" : " ") + part;
    return text;
}

void reportError(std::string message, std::string file, std::int32_t line) {
    std::cout << message << std::endl;
    std::cout << "Build: " << buildDateText(__DATE__) << " at " << __TIME__ << std::endl;
    std::cout << "File: " << file << ":" << line << std::endl;
    std::cout << std::flush;
}
