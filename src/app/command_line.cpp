#include "command_line.hpp"

#include <utility>

#include "console_text.hpp"

#ifndef TQR350_VERSION
#error "TQR350_VERSION must be set by the build"
#endif

namespace {

CommandLine refused(std::string problem) {
    CommandLine line;
    line.action = CommandAction::Refuse;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--version" || argument == "--help" || argument == "-h") {
            if (argc != 2) return refused(argument + " takes no other argument");
            line.action = argument == "--version" ? CommandAction::ShowVersion : CommandAction::ShowHelp;
        } else if (argument == "--record") {
            if (line.recordPath) return refused("--record given twice");
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return refused("--record needs a file name");
            line.recordPath = argv[++i];
        } else {
            return refused("unknown argument '" + consoleSafe(argument) + "'");
        }
    }
    return line;
}

std::string versionText() { return std::string("tqr350 ") + TQR350_VERSION; }

std::string usageText() {
    return "Usage: tqr350 [--record FILE]\n"
           "       tqr350 --version | -h | --help\n"
           "Front panel of the TQR350 four-channel instrument on a serial port.\n"
           "\n"
           "  --record FILE  append every complete reading to FILE as CSV\n"
           "                 (time,C1,C2,C3,C4, values in volts)\n"
           "  --version      print the version and exit\n"
           "  -h, --help     print this text and exit\n"
           "\n"
           "Pictures and fonts are taken from medias/ and fonts/ in the working folder when\n"
           "both are there, otherwise from the copies installed with the program.\n"
           "\n"
           "Exit status:\n"
           "  0  the window was closed (or --version, --help)\n"
           "  1  the panel could not start: a picture or font is missing or damaged, or no\n"
           "     display answers\n"
           "  2  the command line was refused, or the file of --record was refused\n";
}
