#include "app/command_line.hpp"

#include <algorithm>
#include <utility>

#include "text/console_text.hpp"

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

// "/dev/ttyUSB0", the path people type, is the port ttyUSB0; deeper paths stay refused.
std::string withoutDevFolder(const std::string& name) {
    const std::string folder = "/dev/";
    return name.compare(0, folder.size(), folder) == 0 ? name.substr(folder.size()) : name;
}

// The value after an option: its problem, or nothing when it is there and usable.
std::optional<std::string> valueProblem(const std::string& option, int argc, const char* const* argv, int i,
                                        bool given) {
    if (given) return option + " given twice";
    if (i + 1 >= argc || std::string(argv[i + 1]).empty())
        return option + (option == "--port"                                ? " needs a port name"
                         : option == "--publish" || option == "--influx" || option == "--subscribe" ? " needs a URL"
                         : option == "--metrics"                         ? " needs [HOST:]PORT"
                         : option == "--speed"                           ? " needs a number from 1 to 1000"
                         : option == "--pictures"                        ? " needs a folder name"
                                                                         : " needs a file name");
    return std::nullopt;
}

// The option's place in the command line, or null for one that takes no value.
std::optional<std::string>* valueSlot(CommandLine& line, const std::string& option) {
    if (option == "--record") return &line.recordPath;
    if (option == "--port") return &line.portName;
    if (option == "--publish") return &line.publishUrl;
    if (option == "--subscribe") return &line.subscribeUrl;
    if (option == "--mqtt-ca") return &line.mqttCaFile;
    if (option == "--mqtt-password-file") return &line.mqttPasswordFile;
    if (option == "--replay") return &line.replayPath;
    if (option == "--speed") return &line.speedText;
    if (option == "--metrics") return &line.metricsAddress;
    if (option == "--influx") return &line.influxUrl;
    if (option == "--influx-token-file") return &line.influxTokenFile;
    if (option == "--pictures") return &line.picturesFolder;
    if (option == "--mqtt-cert") return &line.mqttCertFile;
    if (option == "--mqtt-key") return &line.mqttKeyFile;
    return nullptr;
}

// What the options given together do not allow; empty when they fit.
std::string combinationProblem(const CommandLine& line, bool noWindow) {
    // A subscription reaches its broker with the CA, the client's certificate and the password
    // that publishing takes.
    if (!line.publishUrl && !line.subscribeUrl) {
        const std::pair<bool, const char*> needsBroker[] = {{line.mqttCaFile.has_value(), "--mqtt-ca"},
                                                            {line.mqttPasswordFile.has_value(), "--mqtt-password-file"},
                                                            {line.mqttCertFile.has_value(), "--mqtt-cert"},
                                                            {line.mqttKeyFile.has_value(), "--mqtt-key"}};
        for (const auto& [given, option] : needsBroker)
            if (given) return std::string(option) + " needs --publish URL or --subscribe URL";
    }
    if (line.haDiscovery && !line.publishUrl) return "--ha-discovery needs --publish URL";
    if (line.mqttCertFile.has_value() != line.mqttKeyFile.has_value())
        return line.mqttCertFile ? "--mqtt-cert needs --mqtt-key FILE, its private key"
                                 : "--mqtt-key needs --mqtt-cert FILE, its certificate";
    // The entities' identity comes from the instrument's port.
    if (line.haDiscovery && !line.portName) return "--ha-discovery needs --port NAME";
    if (line.speedText && !line.replayPath) return "--speed needs --replay FILE";
    if (line.replayPath && line.portName) return "--replay takes its readings from the file: it takes no --port";
    // A subscribing panel shows one broker's logger: no second source beside it, and a window.
    if (line.subscribeUrl && line.replayPath) return "--subscribe and --replay are two sources of readings: choose one";
    if (line.subscribeUrl && line.portName) return "--subscribe takes its readings from the broker: it takes no --port";
    if (line.subscribeUrl && noWindow)
        return "--subscribe shows a logger's readings in the window: it takes no --no-window";
    if (line.influxTokenFile && !line.influxUrl) return "--influx-token-file needs --influx URL";
    if (!noWindow) return "";
    if (line.picturesFolder) return "--pictures is for the window: --no-window saves no pictures";
    if (!line.portName && !line.replayPath) return "--no-window needs --port NAME or --replay FILE";
    if (!line.recordPath && !line.publishUrl && !line.influxUrl && !line.metricsAddress)
        return "--no-window needs --record FILE, --publish URL, --influx URL or --metrics [HOST:]PORT";
    return "";
}

// The speed of --speed: a whole number from 1 to 1000, digits only.
std::optional<unsigned> replaySpeedOf(const std::string& text) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const unsigned speed = static_cast<unsigned>(std::stoul(text));
    if (speed < 1 || speed > 1000) return std::nullopt;
    return speed;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, int first) {
    CommandLine line;
    bool noWindow = false;
    const int count = argc - first;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--version" || argument == "--help" || argument == "-h" || argument == "--list") {
            if (count != 1) return refused(argument + " takes no other argument");
            line.action = argument == "--version" ? CommandAction::ShowVersion
                          : argument == "--list"  ? CommandAction::ListPorts
                                                  : CommandAction::ShowHelp;
        } else if (argument == "--no-window") {
            if (noWindow) return refused("--no-window given twice");
            noWindow = true;
        } else if (argument == "--ha-discovery") {
            if (line.haDiscovery) return refused("--ha-discovery given twice");
            line.haDiscovery = true;
        } else if (argument == "--limit") {  // repeatable; each value is read by the outlets at start
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return refused("--limit needs CHANNEL=LOW:HIGH");
            line.limits.emplace_back(argv[++i]);
        } else if (std::optional<std::string>* slot = valueSlot(line, argument)) {
            if (auto problem = valueProblem(argument, argc, argv, i, slot->has_value())) return refused(*problem);
            std::string value = argv[++i];
            if (argument == "--port" && isPortName(withoutDevFolder(value))) value = withoutDevFolder(value);
            if (argument == "--port" && !isPortName(value))
                return refused("--port takes a port name as --list shows it (ttyUSB0, COM3), not '" +
                               consoleSafe(value) + "'");
            *slot = value;
        } else {
            return refused("unknown argument '" + consoleSafe(argument) + "'");
        }
    }
    if (line.action != CommandAction::RunPanel) return line;
    if (std::string problem = combinationProblem(line, noWindow); !problem.empty()) return refused(problem);
    if (line.speedText) {
        const std::optional<unsigned> speed = replaySpeedOf(*line.speedText);
        if (!speed)
            return refused("--speed takes a whole number from 1 to 1000, not '" + consoleSafe(*line.speedText) + "'");
        line.replaySpeed = *speed;
    }
    if (noWindow) line.action = CommandAction::RunLogger;
    return line;
}

std::string versionText() { return std::string("tqr350 ") + TQR350_VERSION; }

std::string refusalText(const std::string& problem, const std::string& program) {
    return "Error: " + problem + "\nTry '" + program + " --help' for more information.\n";
}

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
           "\n"
           "  --record FILE  append every complete reading to FILE as CSV\n"
           "                 (time,C1,C2,C3,C4, values in volts)\n"
           "  --port NAME    connect to the port NAME (ttyUSB0 or /dev/ttyUSB0, COM3) at\n"
           "                 start; when it is not there yet, wait for it and connect once\n"
           "                 it is plugged in\n"
           "  --pictures DIR save the pictures of the window (P or Print) in DIR, not in\n"
           "                 the user's Pictures folder\n"
           "  --no-window    run without a window as a logger of the port NAME: every\n"
           "                 reading goes to --record FILE, --publish URL, --influx URL\n"
           "                 or --metrics; SIGINT or SIGTERM (Ctrl+C) ends it. With\n"
           "                 --replay FILE: send the file's readings to them (a backfill)\n"
           "                 as fast as they take them, or at --speed N, and exit 0 once\n"
           "                 every one was delivered, else 1\n"
           "  --limit C=LOW:HIGH[/DEAD]  a band for channel C (C1 to C4) in volts, two\n"
           "                 decimals at most, either end may be empty (C1=-1.5:2.0, C3=:5,\n"
           "                 C4=0:); the console says when the channel leaves it and\n"
           "                 returns, which takes a value inside by the dead band DEAD\n"
           "                 (C1=1:2/0.05; by default 1 % of the width, at least 0.01 V, at\n"
           "                 most half the width); repeatable\n"
           "  --replay FILE  play a recording of --record in the panel at its own pace:\n"
           "                 LINK or Enter plays, H pauses, DISCONNECT or Escape stops;\n"
           "                 malformed rows are reported with their line and skipped\n"
           "  --speed N      play the --replay FILE N times faster (1 to 1000)\n"
           "  --subscribe URL  show a logger's readings from PREFIX/readings on the broker\n"
           "                 of URL (the form of --publish, with --mqtt-ca, --mqtt-cert,\n"
           "                 --mqtt-key and --mqtt-password-file); LINK is lit while\n"
           "                 the broker is connected and PREFIX/status is \"online\";\n"
           "                 messages that are not a valid reading are counted and\n"
           "                 reported, never shown\n"
           "  --list         print the serial ports found, one a line, and exit\n"
           "  --version      print the version and exit\n"
           "  -h, --help     print this text and exit\n"
           "\n"
           "PUBLISHING (every reading as JSON to PREFIX/readings on an MQTT broker):\n"
           "  --publish URL  mqtt://[USER@]HOST[:PORT]/PREFIX (port 1883) or mqtts://...\n"
           "                 (TLS, port 8883); \"online\"/\"offline\" go to PREFIX/status\n"
           "  --mqtt-ca FILE            the broker's CA certificate (mqtts://) in place of\n"
           "                            the system's CA certificates\n"
           "  --mqtt-password-file FILE the password for USER, the file's first line;\n"
           "                            else it is taken from TQR350_MQTT_PASSWORD\n"
           "  --mqtt-cert FILE          the client's certificate (PEM), for brokers that\n"
           "                            admit clients by certificate (mqtts://)\n"
           "  --mqtt-key FILE           its private key (PEM, no passphrase), a file that\n"
           "                            only its owner may read (chmod 600)\n"
           "  --ha-discovery            also announce the four channels to Home Assistant\n"
           "                            (retained configs under homeassistant/sensor/);\n"
           "                            needs --port NAME\n"
           "\n"
           "METRICS (Prometheus' text format at GET /metrics):\n"
           "  --metrics [HOST:]PORT     serve the last values, the port's state and the\n"
           "                            counts of readings and errors (host 127.0.0.1)\n"
           "\n"
           "DATABASE (each reading as a point of InfluxDB's line protocol, sent each second):\n"
           "  --influx URL  http(s)://HOST[:PORT]/write?db=NAME (InfluxDB 1.x,\n"
           "                VictoriaMetrics) or .../api/v2/write?org=ORG&bucket=BUCKET\n"
           "                (InfluxDB 2, needs a token)\n"
           "  --influx-token-file FILE  the token, the file's first line; else it is taken\n"
           "                            from TQR350_INFLUX_TOKEN\n"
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
           "  2  the command line or a --limit was refused, or the file of --record,\n"
           "     the URL of --publish, its CA file, its password file, the client's\n"
           "     certificate or key, or the file of --replay was refused, or the URL of\n"
           "     --subscribe (or its prefix is the one --publish publishes to); so is\n"
           "     an address of --metrics that cannot be listened on, and\n"
           "     a URL of --influx or its token\n";
}
