// The command line with the settings files beneath it: the files of --config and
// --config-if-present in their order (a later file's key wins), else tqr350.toml in the
// user's settings folder when it is there; an option given on the command line wins over
// every file (for --limit: the command line's limits replace the files'). Only a start of the
// panel or the logger reads them: --help, --version and --list never fail on a file.
#pragma once

#include "app/command_line.hpp"

CommandLine parseCommandLineWithSettings(int argc, const char* const* argv, int first = 1);
