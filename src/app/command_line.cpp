#include "command_line.hpp"

#include <algorithm>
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

// A port name as the list shows it: no path, no control byte.
bool isPortName(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

// The value after an option: its problem, or nothing when it is there and usable.
std::optional<std::string> valueProblem(const std::string& option, int argc, const char* const* argv, int i,
                                        bool given) {
    if (given) return option + " given twice";
    if (i + 1 >= argc || std::string(argv[i + 1]).empty())
        return option + (option == "--port" ? " needs a port name" : " needs a file name");
    return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, int first) {
    CommandLine line;
    const int count = argc - first;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--version" || argument == "--help" || argument == "--list") {
            if (count != 1) return refused(argument + " takes no other argument");
            line.action = argument == "--version" ? CommandAction::ShowVersion
                          : argument == "--help"  ? CommandAction::ShowHelp
                                                  : CommandAction::ListPorts;
        } else if (argument == "--record" || argument == "--port") {
            const bool record = argument == "--record";
            const bool given = record ? line.recordPath.has_value() : line.portName.has_value();
            if (auto problem = valueProblem(argument, argc, argv, i, given)) return refused(*problem);
            const std::string value = argv[++i];
            if (record) {
                line.recordPath = value;
            } else if (!isPortName(value)) {
                return refused("--port takes a port name as --list shows it (ttyUSB0, COM3), not '" +
                               consoleSafe(value) + "'");
            } else {
                line.portName = value;
            }
        } else {
            return refused("unknown argument '" + consoleSafe(argument) + "'");
        }
    }
    return line;
}

std::string versionText() { return std::string("tqr350 ") + TQR350_VERSION; }

std::string usageText() {
    return "Usage: tqr350 [--record FILE] [--port NAME]\n"
           "       tqr350 --list | --version | --help\n"
           "Front panel of the TQR350 four-channel instrument on a serial port.\n"
           "\n"
           "  --record FILE  append every reading the readout shows to FILE as CSV\n"
           "                 (time,C1,C2,C3,C4, values in volts)\n"
           "  --port NAME    connect to the port NAME (ttyUSB0, COM3) at start; when it is\n"
           "                 not there yet, wait for it and connect once it is plugged in\n"
           "  --list         print the serial ports found, one a line, and exit\n"
           "  --version      print the version and exit\n"
           "  --help         print this text and exit\n"
           "\n"
           "The port list follows the ports plugged in and out. A port that is lost while\n"
           "open (unplugged, hung up) is waited for and opened again when it comes back.\n"
           "Pictures and fonts are taken from medias/ and fonts/ in the working folder when\n"
           "both are there, otherwise from the copies installed with the program.\n";
}
