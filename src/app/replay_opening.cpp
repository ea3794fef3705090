/*
 * Opens the played file unless the recorder would write into that same file.
 */
#include "app/replay_opening.hpp"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "text/console_text.hpp"

bool openReplay(const CommandLine& commandLine, ReplayPlayer& player) {
    const std::string& path = *commandLine.replayPath;
    std::string problem;
    std::error_code error;
    namespace fs = std::filesystem;
    // Compares the files, not the spellings, so "./run.csv" and "run.csv" count as one. A
    // recording that does not exist yet cannot be the played file and passes.
    if (commandLine.recordPath && fs::exists(fs::u8path(*commandLine.recordPath), error) &&
        fs::equivalent(fs::u8path(*commandLine.recordPath), fs::u8path(path), error))
        problem = "--record would write into the file played";
    else player.open(path, problem);
    if (problem.empty()) return true;
    std::cout << "Error: Cannot replay " << consoleSafe(path) << ": " << problem << std::endl;
    return false;
}
