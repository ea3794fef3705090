// The program's command line: no argument starts the panel; --version and --help (-h) print
// and end.
#pragma once

#include <optional>
#include <string>

enum class CommandAction { RunPanel, ShowVersion, ShowHelp, Refuse };

struct CommandLine {
    CommandAction action = CommandAction::RunPanel;
    std::optional<std::string> recordPath;  // --record FILE
    std::string problem;                    // why the command line was refused
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// "tqr350 <version>".
std::string versionText();

// The short usage text that --help prints, and that a refused command line prints on stderr.
std::string usageText();
