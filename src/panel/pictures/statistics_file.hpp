// E: the statistics table as the glass shows it, saved as CSV beside the pictures, under
// "tqr350-statistics-YYYYMMDD-HHMMSS.csv" (local time), never over a file that exists.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "panel/pictures/picture_file.hpp"
#include "panel/views/statistics_view.hpp"

// The CSV: a header "statistic,C1,C2,C3,C4", then a line per row of the table, in volts as
// the table writes them ("-" for no value).
std::string statisticsCsv(const std::vector<StatisticsRow>& table);

// Writes the table into the folder under a free name; the lines say how it went:
// "Statistics saved to PATH" or "Error: Statistics not saved to PATH: why".
PictureOutcome saveStatistics(const std::vector<StatisticsRow>& table, const std::filesystem::path& folder,
                              std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
