/*
 * Turns the program's arguments into one CommandLine, or into a refusal that carries the text to
 * show. parseCommandLine goes through the arguments from left to right, looks each up in the
 * option table and lets the option's kind decide how it is stored; the first problem found ends
 * the parse. Only then are the options tested against each other, and after that the texts of
 * --speed and --spool-max become numbers. The functions at the end compose the version, refusal
 * and help texts.
 */
#include "app/command_line.hpp"

#include <algorithm>
#include <utility>

#include "app/option_table.hpp"
#include "text/console_text.hpp"

#ifndef TQR350_VERSION
#error "TQR350_VERSION must be set by the build"
#endif

namespace {

// Starts from a new CommandLine, so nothing parsed before the problem reaches the caller.
CommandLine refused(std::string problem) {
    CommandLine line;
    line.action = CommandAction::Refuse;
    line.problem = std::move(problem);
    return line;
}

// A port name as the list shows it: no path, no control byte.
bool isPortName(const std::string& name) {
    // The empty test is needed because none_of is true for an empty name. The cast matters where
    // char is signed: a UTF-8 byte such as 0xC3 would be negative there and count as a control
    // byte.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

// "/dev/ttyUSB0", the path people type, is the port ttyUSB0; deeper paths stay refused.
std::string withoutDevFolder(const std::string& name) {
    const std::string folder = "/dev/";
    // Only the leading folder is cut: "/dev/bus/x" becomes "bus/x" and "/dev/" becomes "", and
    // isPortName refuses both. compare() copes with names shorter than the folder.
    return name.compare(0, folder.size(), folder) == 0 ? name.substr(folder.size()) : name;
}

// The value after an option: its problem, or nothing when it is there and usable.
std::optional<std::string> valueProblem(const OptionSpec& option, int argc, const char* const* argv, int i,
                                        bool given) {
    // Tested first, so a repeated option is reported as such even when its second value is
    // missing.
    if (given) return std::string(option.name) + " given twice";
    if (i + 1 >= argc || std::string(argv[i + 1]).empty())
        return std::string(option.name) + " needs " + option.missingValue;
    return std::nullopt;
}

// What the options given together do not allow; empty when they fit.
std::string combinationProblem(const CommandLine& line, bool noWindow) {
    // A subscription reaches its broker with the CA, the client's certificate and the password
    // that publishing takes.
    if (!line.publishUrl && !line.subscribeUrl) {
        // Only the first option given, in this order, is named in the refusal.
        const std::pair<bool, const char*> needsBroker[] = {{line.mqttCaFile.has_value(), "--mqtt-ca"},
                                                            {line.mqttPasswordFile.has_value(), "--mqtt-password-file"},
                                                            {line.mqttCertFile.has_value(), "--mqtt-cert"},
                                                            {line.mqttKeyFile.has_value(), "--mqtt-key"}};
        for (const auto& [given, option] : needsBroker)
            if (given) return std::string(option) + " needs --publish URL or --subscribe URL";
    }
    // A subscription does not satisfy this one, unlike the broker options above.
    if (line.haDiscovery && !line.publishUrl) return "--ha-discovery needs --publish URL";
    // The two differ only when exactly one of them is given; the inner choice then names the
    // missing one.
    if (line.mqttCertFile.has_value() != line.mqttKeyFile.has_value())
        return line.mqttCertFile ? "--mqtt-cert needs --mqtt-key FILE, its private key"
                                 : "--mqtt-key needs --mqtt-cert FILE, its certificate";
    // The entities' identity comes from the instrument's port.
    if (line.haDiscovery && !line.portName) return "--ha-discovery needs --port NAME";
    // Looks only at whether --speed was given; its value is tested later, in parseCommandLine.
    if (line.speedText && !line.replayPath) return "--speed needs --replay FILE";
    // As --ha-discovery has already asked for --port, this also keeps it from going with --replay;
    // the --port rule below does the same for --subscribe.
    if (line.replayPath && line.portName) return "--replay takes its readings from the file: it takes no --port";
    // A subscribing panel shows one broker's logger: no second source beside it, and a window.
    if (line.subscribeUrl && line.replayPath) return "--subscribe and --replay are two sources of readings: choose one";
    if (line.subscribeUrl && line.portName) return "--subscribe takes its readings from the broker: it takes no --port";
    if (line.subscribeUrl && noWindow)
        return "--subscribe shows a logger's readings in the window: it takes no --no-window";
    if (line.influxTokenFile && !line.influxUrl) return "--influx-token-file needs --influx URL";
    if (line.webPasswordFile && !line.webAddress) return "--web-password-file needs --web [HOST:]PORT";
    if ((line.webCertFile || line.webKeyFile) && !line.webAddress) return "--web-cert and --web-key need --web [HOST:]PORT";
    if (line.webCertFile && !line.webKeyFile) return "--web-cert needs --web-key FILE, its private key";
    if (line.webKeyFile && !line.webCertFile) return "--web-key needs --web-cert FILE, its certificate";
    // Either outlet is enough for a spool; recording, metrics and the web page do not count.
    if (line.spoolFolder && !line.publishUrl && !line.influxUrl) return "--spool needs --publish URL or --influx URL";
    if (line.spoolMaxText && !line.spoolFolder) return "--spool-max needs --spool DIR";
    // From here on the rules are for --no-window alone. A run with the window needs neither a
    // source nor an outlet on the command line.
    if (!noWindow) return "";
    if (line.picturesFolder) return "--pictures is for the window: --no-window saves no pictures";
    if (line.recordingsFolder) return "--recordings is for the window's W key: --no-window records to --record FILE";
    // Both at once were refused above, so a run that passes has exactly one source.
    if (!line.portName && !line.replayPath) return "--no-window needs --port NAME or --replay FILE";
    if (!line.recordPath && !line.publishUrl && !line.influxUrl && !line.metricsAddress && !line.webAddress)
        return "--no-window needs --record FILE, --publish URL, --influx URL, --metrics [HOST:]PORT or --web [HOST:]PORT";
    return "";
}

// The speed of --speed: a whole number from 1 to 1000, digits only.
std::optional<unsigned> replaySpeedOf(const std::string& text) {
    // The digit test comes before stoul, which would accept leading spaces and signs, and the
    // length limit keeps the number small enough not to throw. "0500" gives 500, "9999" gets this
    // far and fails the range below, and "01000" is refused for its five characters.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const unsigned speed = static_cast<unsigned>(std::stoul(text));
    if (speed < 1 || speed > 1000) return std::nullopt;
    return speed;
}

// The bound of --spool-max: a whole number of readings from 1 to 100,000,000, digits only.
std::optional<std::size_t> spoolMaxOf(const std::string& text) {
    // Nine digits are as many as the upper bound has, and 999999999 still fits an unsigned long of
    // 32 bits, so stoul cannot overflow.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const std::size_t readings = std::stoul(text);
    if (readings < 1 || readings > 100000000) return std::nullopt;
    return readings;
}

}  // namespace

// Knows the rules of --port and --speed; for any other name it returns nothing, --spool-max
// included, whose range is tested in parseCommandLine. It judges the value without changing it, so
// the caller still has to cut "/dev/" from an accepted port.
std::optional<std::string> optionValueProblem(const std::string& name, const std::string& value) {
    if (name == "--port" && !isPortName(withoutDevFolder(value)))
        return "--port takes a port name as --list shows it (ttyUSB0, COM3), not '" + consoleSafe(value) + "'";
    if (name == "--speed" && !replaySpeedOf(value))
        return "--speed takes a whole number from 1 to 1000, not '" + consoleSafe(value) + "'";
    return std::nullopt;
}

// Reads argv from index first on. With argumentsOnly the result comes back before the combinations
// are tested: --speed and --spool-max are then still plain text, and --no-window leaves no mark in
// the result.
CommandLine parseCommandLine(int argc, const char* const* argv, int first, bool argumentsOnly) {
    CommandLine line;
    bool noWindow = false;
    const int count = argc - first;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        const OptionSpec* option = findOption(argument);
        if (!option) return refused("unknown argument '" + consoleSafe(argument) + "'");
        const std::string name = option->name;
        if (option->kind == OptionKind::Alone) {
            // count covers every argument, so "--list" is refused with others before or after it.
            // The message quotes the option as it was typed, not by its name in the table.
            if (count != 1) return refused(argument + " takes no other argument");
            // Any option of this kind without a case of its own ends as help, so a new one in the
            // table needs a branch here.
            line.action = name == "--version" ? CommandAction::ShowVersion
                          : name == "--list"  ? CommandAction::ListPorts
                                              : CommandAction::ShowHelp;
        } else if (option->kind == OptionKind::Switch) {
            // A reference lets one test and one assignment serve both switches. Any name but
            // --no-window falls to haDiscovery, so a third switch needs its own case.
            bool& given = name == "--no-window" ? noWindow : line.haDiscovery;  // the two switches
            if (given) return refused(name + " given twice");
            given = true;
        } else if (option->kind == OptionKind::Repeatable) {  // --limit (read by the outlets at start), the --config files
            // Same test as in valueProblem, without the refusal of a second use.
            if (i + 1 >= argc || std::string(argv[i + 1]).empty())
                return refused(name + " needs " + option->missingValue);
            // Steps onto the value, so that the loop's own increment moves on to the next option.
            const std::string value = argv[++i];
            // Both lists keep the order of the command line. Whatever is not --limit counts as a
            // settings file, with a flag that tells --config from another option's name.
            if (name == "--limit") line.limits.push_back(value);
            else line.configFiles.push_back({value, name == "--config"});
        } else {
            // The table holds a pointer to the member that takes the value, so a plain option
            // needs no branch here. A filled slot also serves as the sign that the option was
            // given before.
            std::optional<std::string>& slot = line.*(option->slot);
            if (auto problem = valueProblem(*option, argc, argv, i, slot.has_value())) return refused(*problem);
            std::string value = argv[++i];
            if (name == "--port") {
                // Checked as typed, since the refusal quotes the value, and shortened only once
                // accepted.
                if (auto problem = optionValueProblem(name, value)) return refused(*problem);
                value = withoutDevFolder(value);
            }
            slot = value;
        }
    }
    // An action other than RunPanel means that its option stood alone, which leaves nothing to
    // combine.
    if (line.action != CommandAction::RunPanel || argumentsOnly) return line;
    if (std::string problem = combinationProblem(line, noWindow); !problem.empty()) return refused(problem);
    if (line.speedText) {  // after what the options allow together: "--speed needs --replay" comes first
        if (auto problem = optionValueProblem("--speed", *line.speedText)) return refused(*problem);
        // Dereferenced without a test because optionValueProblem has just run the same conversion
        // on the same text.
        line.replaySpeed = *replaySpeedOf(*line.speedText);
    }
    if (line.spoolMaxText) {
        const std::optional<std::size_t> readings = spoolMaxOf(*line.spoolMaxText);
        if (!readings)
            return refused("--spool-max takes a number of readings from 1 to 100000000, not '" +
                           consoleSafe(*line.spoolMaxText) + "'");
        line.spoolMax = *readings;
    }
    // Set last, so RunLogger is returned only for a line with a source of readings and at least
    // one outlet.
    if (noWindow) line.action = CommandAction::RunLogger;
    return line;
}

std::string versionText() { return std::string("tqr350 ") + TQR350_VERSION; }

// Both texts go in unchanged, so a problem that quotes user input must have passed it through
// consoleSafe already. It comes without a final period or newline: "--speed needs --replay FILE"
// becomes "Error: --speed needs --replay FILE", followed by the line that points to --help.
std::string refusalText(const std::string& problem, const std::string& program) {
    return "Error: " + problem + "\nTry '" + program + " --help' for more information.\n";
}

// The options' section comes from optionsHelpText(), while the synopsis and the exit statuses are
// written out here and must be kept in step by hand with combinationProblem and the program's
// return values.
std::string usageText() {
    return "Usage: tqr350 [--record FILE] [--port NAME] [--pictures DIR] [--limit C=LOW:HIGH]...\n"
           "              [PUBLISHING] [METRICS] [DATABASE]\n"
           "       tqr350 --replay FILE [--speed N] [--record FILE] [--pictures DIR]\n"
           "              [--limit C=LOW:HIGH]... [PUBLISHING] [METRICS] [DATABASE]\n"
           "       tqr350 --subscribe URL [--record FILE] [--pictures DIR]\n"
           "              [--limit C=LOW:HIGH]... [PUBLISHING] [METRICS] [DATABASE]\n"
           "       tqr350 --no-window --port NAME [--record FILE] [--limit C=LOW:HIGH]...\n"
           "              [PUBLISHING] [METRICS] [DATABASE]\n"
           "       tqr350 --no-window --replay FILE [--speed N] [--record FILE]\n"
           "              [--limit C=LOW:HIGH]... [PUBLISHING] [METRICS] [DATABASE]\n"
           "       tqr350 --list | --version | -h | --help\n"
           "Front panel of the TQR350 four-channel instrument on a serial port.\n"
           "\n" +
           optionsHelpText() +
           "\n"
           "The port list follows the ports plugged in and out. A port that is lost while\n"
           "open (unplugged, hung up) is waited for and opened again when it comes back.\n"
           "Each time a port closes, one line for each channel gives the statistics of that\n"
           "connection: \"Statistics NAME C1: n N, min V, max V, avg V, sd V, pp V V\".\n"
           "Pictures and fonts are taken from medias/ and fonts/ in the working folder when\n"
           "both are there, otherwise from the copies installed with the program.\n"
           "\n"
           "Exit status:\n"
           "  0  the window was closed, SIGINT or SIGTERM ended the window or --no-window\n"
           "     (or --version, --help, --list), or --no-window --replay delivered every\n"
           "     reading\n"
           "  1  the panel could not start: a picture or font is missing or damaged, or no\n"
           "     display answers; or --list found that the system cannot list its ports;\n"
           "     or --no-window --replay did not deliver every reading, or was stopped\n"
           "  2  the command line, a settings file or a --limit was refused, or\n"
           "     the file of --record, the URL of --publish, its CA file, its password file,\n"
           "     the client's certificate or key, or the file of --replay was refused, or\n"
           "     the URL of --subscribe (or its prefix is the one --publish publishes to);\n"
           "     so is an address of --metrics that cannot be listened on, and\n"
           "     a URL of --influx or its token, and an address of --web that cannot be\n"
           "     listened on, its password file or its certificate and key\n";
}
