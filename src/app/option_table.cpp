/*
 * Holds the command line's options as one constant table and answers two questions from it: which
 * option an argument names, and what --help prints about them all. The help text is made by
 * walking the group headings in order and, under each, picking the options of that group from the
 * table, so a row's group decides its section and its place in the table only the order within
 * that section. Nothing here changes after start, so the lookups share the table without copying
 * it.
 */
#include "app/option_table.hpp"

namespace {

using K = OptionKind;
using G = OptionGroup;
using L = CommandLine;

// --help's headings of the groups; the general options have none.
struct GroupHeading {
    // Compared with each option's group; the heading may be null, and then the group's options
    // follow with no title and no blank line before them.
    OptionGroup group;
    const char* heading;
};
// The order here is the order of the sections in --help. A new OptionGroup needs a row here as
// well: options of a group without one are still found by findOption, but --help leaves them out
// without a word.
constexpr GroupHeading groupHeadings[] = {
    {G::General, nullptr},
    {G::Publishing, "PUBLISHING (every reading as JSON to PREFIX/readings on an MQTT broker):"},
    {G::Metrics, "METRICS (Prometheus' text format at GET /metrics):"},
    {G::Database, "DATABASE (each reading as a point of InfluxDB's line protocol, sent each second):"},
    {G::Web, "WEB VIEW (the readout, trend, statistics and limits live in a browser):"},
};

// The fields are filled by position, in the order of OptionSpec. Rows that take no value have null
// for both the argument's name and the missing value's text. The slot is a pointer to a member of
// CommandLine, set in the Value rows and null in the rest, so code that stores through it must
// look at the kind, or for null, first: --limit and --config may come several times, which one
// optional string could not hold. The column belongs to the row, not to the group: --publish
// starts its text at 17 while --mqtt-ca, in the same group, starts at 28.
const std::vector<OptionSpec> options = {
    {"--record", nullptr, "FILE", "a file name", K::Value, G::General, 17,
     {"append every complete reading to FILE as CSV", "(time,C1,C2,C3,C4, values in volts)"}, &L::recordPath},
    {"--recordings", nullptr, "DIR", "a folder name", K::Value, G::General, 17,
     {"where the panel's W key (and its setup view) records, a new",
      "file each time; by default TQR350 in the user's Documents"},
     &L::recordingsFolder},
    {"--port", nullptr, "NAME", "a port name", K::Value, G::General, 17,
     {"connect to the port NAME (ttyUSB0 or /dev/ttyUSB0, COM3) at",
      "start; when it is not there yet, wait for it and connect once", "it is plugged in"},
     &L::portName},
    {"--pictures", nullptr, "DIR", "a folder name", K::Value, G::General, 17,
     {"save the pictures of the window (P or Print) in DIR, not in", "the user's Pictures folder"},
     &L::picturesFolder},
    {"--no-window", nullptr, nullptr, nullptr, K::Switch, G::General, 17,
     {"run without a window as a logger of the port NAME: every",
      "reading goes to --record FILE, --publish URL, --influx URL",
      "or --metrics; SIGINT or SIGTERM (Ctrl+C) ends it. With",
      "--replay FILE: send the file's readings to them (a backfill)",
      "as fast as they take them, or at --speed N, and exit 0 once", "every one was delivered, else 1"},
     nullptr},
    {"--limit", nullptr, "C=LOW:HIGH[/DEAD]", "CHANNEL=LOW:HIGH", K::Repeatable, G::General, 17,
     {"a band for channel C (C1 to C4) in volts, two",
      "decimals at most, either end may be empty (C1=-1.5:2.0, C3=:5,",
      "C4=0:); the console says when the channel leaves it and",
      "returns, which takes a value inside by the dead band DEAD",
      "(C1=1:2/0.05; by default 1 % of the width, at least 0.01 V, at", "most half the width); repeatable"},
     nullptr},
    {"--replay", nullptr, "FILE", "a file name", K::Value, G::General, 17,
     {"play a recording of --record in the panel at its own pace:",
      "LINK or Enter plays, H pauses, DISCONNECT or Escape stops;",
      "malformed rows are reported with their line and skipped"},
     &L::replayPath},
    {"--speed", nullptr, "N", "a number from 1 to 1000", K::Value, G::General, 17,
     {"play the --replay FILE N times faster (1 to 1000)"}, &L::speedText},
    {"--subscribe", nullptr, "URL", "a URL", K::Value, G::General, 17,
     {"show a logger's readings from PREFIX/readings on the broker",
      "of URL (the form of --publish, with --mqtt-ca, --mqtt-cert,",
      "--mqtt-key and --mqtt-password-file); LINK is lit while",
      "the broker is connected and PREFIX/status is \"online\";",
      "messages that are not a valid reading are counted and", "reported, never shown"},
     &L::subscribeUrl},
    {"--config", nullptr, "FILE", "a file name", K::Repeatable, G::General, 17,
     {"take options from the settings file FILE (TOML, each key an",
      "option's name without \"--\"); repeatable, a later file's keys",
      "win; options on the command line win over them all. Without",
      "it: tqr350.toml in the user's settings folder, when there"},
     nullptr},
    {"--config-if-present", nullptr, "FILE", "a file name", K::Repeatable, G::General, 17,
     {"as --config FILE, but nothing when FILE is not there"}, nullptr},
    {"--list", nullptr, nullptr, nullptr, K::Alone, G::General, 17,
     {"print the serial ports found, one a line, and exit"}, nullptr},
    {"--version", nullptr, nullptr, nullptr, K::Alone, G::General, 17, {"print the version and exit"}, nullptr},
    {"--help", "-h", nullptr, nullptr, K::Alone, G::General, 17, {"print this text and exit"}, nullptr},

    {"--publish", nullptr, "URL", "a URL", K::Value, G::Publishing, 17,
     {"mqtt://[USER@]HOST[:PORT]/PREFIX (port 1883) or mqtts://...",
      "(TLS, port 8883); \"online\"/\"offline\" go to PREFIX/status;",
      "HOST[:PORT] may be a list HOST1,HOST2:PORT,... to fail over"},
     &L::publishUrl},
    {"--mqtt-ca", nullptr, "FILE", "a file name", K::Value, G::Publishing, 28,
     {"the broker's CA certificate (mqtts://) in place of", "the system's CA certificates"}, &L::mqttCaFile},
    {"--mqtt-password-file", nullptr, "FILE", "a file name", K::Value, G::Publishing, 28,
     {"the password for USER, the file's first line;", "else it is taken from TQR350_MQTT_PASSWORD"},
     &L::mqttPasswordFile},
    {"--mqtt-cert", nullptr, "FILE", "a file name", K::Value, G::Publishing, 28,
     {"the client's certificate (PEM), for brokers that", "admit clients by certificate (mqtts://)"},
     &L::mqttCertFile},
    {"--mqtt-key", nullptr, "FILE", "a file name", K::Value, G::Publishing, 28,
     {"its private key (PEM, no passphrase), a file that", "only its owner may read (chmod 600)"},
     &L::mqttKeyFile},
    {"--ha-discovery", nullptr, nullptr, nullptr, K::Switch, G::Publishing, 28,
     {"also announce the four channels to Home Assistant", "(retained configs under homeassistant/sensor/);",
      "needs --port NAME"},
     nullptr},

    {"--spool", nullptr, "DIR", "a folder name", K::Value, G::Publishing, 28,
     {"keep the readings not yet acknowledged (by the", "broker, or the database of --influx) in a file",
      "in DIR, sent in order when the link is back, after", "a restart too"},
     &L::spoolFolder},
    {"--spool-max", nullptr, "N", "a number of readings", K::Value, G::Publishing, 28,
     {"readings the spool keeps, the oldest dropped past", "it (1000000: about 2 h 45 min at 100 a second)"},
     &L::spoolMaxText},

    {"--metrics", nullptr, "[HOST:]PORT", "[HOST:]PORT", K::Value, G::Metrics, 28,
     {"serve the last values, the port's state and the", "counts of readings and errors (host 127.0.0.1)"},
     &L::metricsAddress},

    {"--influx", nullptr, "URL", "a URL", K::Value, G::Database, 16,
     {"http(s)://HOST[:PORT]/write?db=NAME (InfluxDB 1.x,",
      "VictoriaMetrics) or .../api/v2/write?org=ORG&bucket=BUCKET", "(InfluxDB 2, needs a token)"},
     &L::influxUrl},
    {"--influx-token-file", nullptr, "FILE", "a file name", K::Value, G::Database, 28,
     {"the token, the file's first line; else it is taken", "from TQR350_INFLUX_TOKEN"}, &L::influxTokenFile},

    {"--web", nullptr, "[HOST:]PORT", "[HOST:]PORT", K::Value, G::Web, 28,
     {"serve the page at http://HOST:PORT/ (host 127.0.0.1),", "JSON at /api/state and /api/trend?window=600"},
     &L::webAddress},
    {"--web-password-file", nullptr, "FILE", "a file name", K::Value, G::Web, 28,
     {"the password (HTTP Basic, any user), the file's", "first line; needed on any address but loopback"},
     &L::webPasswordFile},
    {"--web-cert", nullptr, "FILE", "a file name", K::Value, G::Web, 28,
     {"serve HTTPS with this certificate (PEM)"}, &L::webCertFile},
    {"--web-key", nullptr, "FILE", "a file name", K::Value, G::Web, 28,
     {"and its private key (PEM, no passphrase)"}, &L::webKeyFile},
};

// "  --record FILE  append ...": the label, then the description from the option's column, or
// two spaces after a label that reaches it.
std::string optionHelp(const OptionSpec& option) {
    // The two leading spaces count towards the column. For --record FILE the label is 2 + 8 + 1 +
    // 4 = 15 characters, so two more spaces bring the description to column 17.
    std::string label = "  ";
    // The alias goes before the name: "  -h, --help" takes 12 characters and gets 5 spaces of
    // padding.
    if (option.alias) label += std::string(option.alias) + ", ";
    label += option.name;
    if (option.argument) label += std::string(" ") + option.argument;
    // The comparison also keeps the unsigned subtraction from wrapping. "  --recordings DIR" has
    // 18 characters against a column of 17, so it gets two spaces and its first line starts at 20,
    // while its further lines still start at 17. "  --mqtt-password-file FILE" has 27 against 28
    // and gets a single space.
    label += label.size() < option.column ? std::string(option.column - label.size(), ' ') : "  ";
    std::string text;
    for (const char* line : option.help) {
        // An empty text marks the first line, which carries the label; the others get blanks up to
        // the column. An option with no help lines would therefore not appear at all, not even by
        // its name.
        text += (text.empty() ? label : std::string(option.column, ' ')) + line + "\n";
    }
    return text;
}

}  // namespace

// Hands out the table itself; it lives until the program ends, so references and pointers into it
// may be kept.
const std::vector<OptionSpec>& optionTable() { return options; }

// The whole argument must match, with its dashes and in the same case: "--port" and "-h" are
// found, while "--por" and "--port=COM3" give null. The pointer leads into the table and is not
// the caller's to free.
const OptionSpec* findOption(const std::string& argument) {
    for (const OptionSpec& option : options)
        if (argument == option.name || (option.alias && argument == option.alias)) return &option;
    return nullptr;
}

// Builds the text anew at each call, each line ending with a newline.
std::string optionsHelpText() {
    std::string text;
    // The table is gone through once for each group, so rows of one group need not stand together.
    for (const GroupHeading& group : groupHeadings) {
        if (group.heading) text += std::string("\n") + group.heading + "\n";
        for (const OptionSpec& option : options)
            if (option.group == group.group) text += optionHelp(option);
    }
    return text;
}
