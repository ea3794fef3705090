/*
 * Turns the statistics table into CSV text and saves it under a dated free name. saveStatistics
 * checks the folder, picks the name and builds the whole text before it opens the file, and
 * reports through the outcome builders that pictures use too.
 */
#include "panel/pictures/statistics_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>


namespace {

// A cell as CSV writes it: quoted only when it holds a comma, a quote or a line end.
std::string csvCell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // Inner quotes are doubled, the rest is copied: 5" x, y becomes "5"" x, y".
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

PictureOutcome failure(const std::filesystem::path& path, const std::string& why) {
    return unsavedOutcome("Statistics", path, why);
}

}  // namespace

std::string statisticsCsv(const std::vector<StatisticsRow>& table) {
    std::string csv = "statistic";
    for (std::size_t channel = 0; channel < channelCount; ++channel) csv += ",C" + std::to_string(channel + 1);
    csv += "\n";
    for (const StatisticsRow& row : table) {
        csv += csvCell(row.label);
        // The number of cells comes from the row itself, while the header's comes from
        // channelCount; the columns line up only when the two agree.
        for (const std::string& cell : row.cells) csv += "," + csvCell(cell);
        csv += "\n";
    }
    return csv;
}

PictureOutcome saveStatistics(const std::vector<StatisticsRow>& table, const std::filesystem::path& folder,
                              std::chrono::system_clock::time_point when) {
    if (const std::string problem = folderProblem(folder); !problem.empty()) return failure(folder, problem);
    const std::filesystem::path path = freeFileName(folder, "tqr350-statistics", ".csv", when);
    const std::string csv = statisticsCsv(table);
    {
        // Binary mode keeps each "\n" as one byte on Windows too.
        std::ofstream file(path, std::ios::binary);
        if (!file) return failure(path, std::strerror(errno));
        file << csv;
        // The stream buffers its output, so a full disk may show only at the flush; the test has
        // to come after it.
        file.flush();
        if (!file) {
            // Closed before the removal, because Windows normally refuses to delete a file that is
            // still open.
            file.close();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return failure(path, "the file could not be written");
        }
    }
    return savedOutcome("Statistics", path);
}
