/*
 * Checks how parseCommandLine turns arguments into an action with its options, or into a refusal
 * with one line of explanation. Each test goes through parse(), which puts the program's name in
 * front as a real start does. Accepted lines are checked by action and stored text, refused ones
 * by action and mostly by the exact words of problem. The help text is searched as well, so
 * renaming an option or rewording a message means changing the tests with it.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The vector ends with the last argument and has no null pointer after it, unlike the argv of
// main. The parser must therefore go by the count: reading argv[argc] here would be out of bounds.
CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tqr350");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// The action for a start without arguments; the recording path must be unset, not merely empty.
TEST(CommandLine, NoArgumentRunsThePanelWithoutRecording) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_FALSE(line.recordPath);
}

TEST(CommandLine, VersionAndHelpStandAlone) {
    EXPECT_EQ(parse({"--version"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(parse({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(parse({"-h"}).action, CommandAction::ShowHelp);
    // rfind with position 0 can match at the very start alone, so this checks a prefix.
    EXPECT_EQ(versionText().rfind("tqr350 ", 0), 0u);
    EXPECT_NE(usageText().find("--record FILE"), std::string::npos);
}

TEST(CommandLine, UsageNamesEveryExitStatus) {
    const std::string usage = usageText();
    // The line break and the spaces around each digit tie it to the list of statuses; a bare "1"
    // would be found in other places too. The layout of that list is thereby fixed.
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  "}) EXPECT_NE(usage.find(status), std::string::npos) << status;
    for (const char* refusal : {"the file of --record", "the URL of --publish", "its password file",
                                "of --replay was refused", "an address of --metrics", "a URL of --influx or its token",
                                "an address of --web",
                                "certificate or key, or the file"})
        EXPECT_NE(usage.find(refusal), std::string::npos) << refusal;
}

// The problem itself carries neither "Error: " nor a line end; refusalText adds both. The
// program's name comes from its second argument, not from the "tqr350" that parse() puts in front.
TEST(CommandLine, RefusalIsTheProblemAndAPointerToHelpNotTheUsage) {
    const std::string problem = parse({"--verbose"}).problem;
    EXPECT_EQ(refusalText(problem, "tqr350-panel"),
              "Error: unknown argument '--verbose'\nTry 'tqr350-panel --help' for more information.\n");
}

TEST(CommandLine, RecordTakesTheNextArgumentAsItsFile) {
    // The argument after --record is a file name even if it looks like an option: "--help" here
    // must not show the help. The space, the backslashes and the lone "-" must come through
    // unchanged.
    for (const char* path : {"log.csv", "--help", "C:\\logs\\run 1.csv", "-"}) {
        const CommandLine line = parse({"--record", path});
        EXPECT_EQ(line.action, CommandAction::RunPanel) << path;
        // value_or turns a missing path into a failed comparison instead of a read of an empty
        // optional; no path in the list is empty.
        EXPECT_EQ(line.recordPath.value_or(""), path);
    }
}

TEST(CommandLine, PortNamesThePortToConnectToAndListStandsAlone) {
    const CommandLine line = parse({"--record", "log.csv", "--port", "ttyUSB0"});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_EQ(line.portName.value_or(""), "ttyUSB0");
    EXPECT_EQ(line.recordPath.value_or(""), "log.csv");
    EXPECT_EQ(parse({"--port", "COM3"}).portName.value_or(""), "COM3");
    EXPECT_EQ(parse({"--list"}).action, CommandAction::ListPorts);
    EXPECT_NE(usageText().find("--port NAME"), std::string::npos);
    EXPECT_NE(usageText().find("--list"), std::string::npos);
}

// The path people type is the port's name: the panel and the logger get "ttyUSB0" alike.
TEST(CommandLine, PortInTheDevFolderIsTakenByItsName) {
    EXPECT_EQ(parse({"--port", "/dev/ttyUSB0"}).portName.value_or(""), "ttyUSB0");
    const CommandLine logger = parse({"--no-window", "--port", "/dev/ttyACM1", "--record", "r.csv"});
    EXPECT_EQ(logger.action, CommandAction::RunLogger);
    EXPECT_EQ(logger.portName.value_or(""), "ttyACM1");
    // Taking off "/dev/" would leave a name with slashes in it, so the path is refused, and quoted
    // whole as it was typed.
    EXPECT_EQ(parse({"--port", "/dev/serial/by-id/usb-x"}).problem,
              "--port takes a port name as --list shows it (ttyUSB0, COM3), not '/dev/serial/by-id/usb-x'");
}

// Here any explanation will do, as long as there is one; the exact words are checked in the tests
// for single options.
TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    // An empty value is refused like a missing one, a repeated option even with another value, and
    // --version, --help and --list beside anything else, be it their own repeat as in "-h -h".
    // Among the ports, "/dev/" leaves no name at all and "/dev//ttyUSB0" leaves one that still
    // starts with a slash.
    const std::vector<std::vector<const char*>> cases{
        {"--verbose"}, {"extra"}, {"--record"}, {"--record", ""}, {"--record", "a", "--record", "b"},
        {"--version", "--help"}, {"--help", "x"}, {"--record", "a", "--version"}, {"-h", "-h"}, {"-v"},
        {"--port"}, {"--port", ""}, {"--port", "a", "--port", "b"}, {"--list", "--port", "a"},
        {"--port", "a", "--list"}, {"--list", "x"}, {"--port", "..\\COM3"}, {"--port", "tty\tUSB0"},
        // Only the /dev/ folder's plain names: links by id or elsewhere are not ports as listed.
        {"--port", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"}, {"--port", "/dev/"}, {"--port", "/dev//ttyUSB0"},
        {"--port", "/tmp/ttyUSB0"}, {"--port", "dev/ttyUSB0"}, {"--port", "/dev/tty\x1bUSB0"}};
    for (const auto& arguments : cases) {
        const CommandLine line = parse(arguments);
        // Prints the first argument on a failure, so a case needs at least one.
        EXPECT_EQ(line.action, CommandAction::Refuse) << arguments.front();
        EXPECT_FALSE(line.problem.empty());
    }
}

// --no-window is what selects the logger: the same kinds of options without it run the panel.
// Their order is free, as with --mqtt-key before --mqtt-cert below.
TEST(CommandLine, NoWindowRunsTheLoggerWithItsPortAndPublishing) {
    const CommandLine line = parse({"--publish", "mqtt://broker/lab/bench1", "--mqtt-ca", "ca.pem",
                                    "--mqtt-password-file", "pw", "--no-window", "--port", "ttyUSB0"});
    EXPECT_EQ(line.action, CommandAction::RunLogger);
    EXPECT_EQ(line.portName.value_or(""), "ttyUSB0");
    EXPECT_EQ(line.publishUrl.value_or(""), "mqtt://broker/lab/bench1");
    EXPECT_EQ(line.mqttCaFile.value_or(""), "ca.pem");
    EXPECT_EQ(line.mqttPasswordFile.value_or(""), "pw");
    // Publishing is enough for a logger; no recording is made up for it.
    EXPECT_FALSE(line.recordPath);
    EXPECT_EQ(parse({"--no-window", "--port", "COM3", "--record", "r.csv"}).action, CommandAction::RunLogger);
    const CommandLine certified = parse({"--publish", "mqtts://broker/lab", "--mqtt-key", "k.pem", "--mqtt-cert", "c.pem",
                                         "--ha-discovery", "--port", "ttyUSB0"});
    EXPECT_EQ(certified.action, CommandAction::RunPanel);
    EXPECT_EQ(certified.mqttCertFile.value_or(""), "c.pem");
    EXPECT_EQ(certified.mqttKeyFile.value_or(""), "k.pem");
    EXPECT_TRUE(certified.haDiscovery);
    // The panel publishes too.
    EXPECT_EQ(parse({"--publish", "mqtt://broker/lab"}).action, CommandAction::RunPanel);
    // The metrics, the database or the web view alone make a logger.
    for (const char* option : {"--metrics", "--influx", "--web"})
        EXPECT_EQ(parse({"--no-window", "--port", "ttyUSB0", option, "9400"}).action, CommandAction::RunLogger) << option;
    const CommandLine line2 = parse({"--influx", "http://h/write?db=lab", "--influx-token-file", "t", "--metrics", "h:1"});
    EXPECT_EQ(line2.influxUrl.value_or(""), "http://h/write?db=lab");
    EXPECT_EQ(line2.influxTokenFile.value_or(""), "t");
    EXPECT_EQ(line2.metricsAddress.value_or(""), "h:1");
}

// Each case pairs the arguments with the whole message, so it also fixes which complaint comes
// first when several would fit.
TEST(CommandLine, RefusesLoggerAndPublishingOptionsThatDoNotFit) {
    // For example, "--no-window --list" lacks a port and an outlet too, but the answer is about
    // --list. A certificate and key without a URL are answered for the certificate, and a
    // certificate without its key is reported as such once the URL is there. In the cases of an
    // option given twice the rest of the line would pass, so the repeat is the one thing left to
    // refuse.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases{
        {{"--no-window", "--record", "r.csv"}, "--no-window needs --port NAME or --replay FILE"},
        {{"--no-window", "--port", "ttyUSB0"}, "--no-window needs --record FILE, --publish URL, --influx URL, --metrics [HOST:]PORT or --web [HOST:]PORT"},
        {{"--no-window", "--list"}, "--list takes no other argument"},
        {{"--web-password-file", "pw"}, "--web-password-file needs --web [HOST:]PORT"},
        {{"--web-cert", "c.pem", "--web-key", "k.pem"}, "--web-cert and --web-key need --web [HOST:]PORT"},
        {{"--web", "8080", "--web-cert", "c.pem"}, "--web-cert needs --web-key FILE, its private key"},
        {{"--web", "8080", "--web-key", "k.pem"}, "--web-key needs --web-cert FILE, its certificate"},
        {{"--mqtt-ca", "ca.pem"}, "--mqtt-ca needs --publish URL or --subscribe URL"},
        {{"--mqtt-password-file", "pw"}, "--mqtt-password-file needs --publish URL or --subscribe URL"},
        {{"--mqtt-cert", "c.pem", "--mqtt-key", "k.pem"}, "--mqtt-cert needs --publish URL or --subscribe URL"},
        {{"--mqtt-key", "k.pem", "--record", "r.csv"}, "--mqtt-key needs --publish URL or --subscribe URL"},
        {{"--subscribe", "mqtts://a/b", "--mqtt-cert", "c.pem"}, "--mqtt-cert needs --mqtt-key FILE, its private key"},
        {{"--ha-discovery", "--port", "ttyUSB0"}, "--ha-discovery needs --publish URL"},
        {{"--publish", "mqtts://a/b", "--mqtt-cert", "c.pem"}, "--mqtt-cert needs --mqtt-key FILE, its private key"},
        {{"--publish", "mqtts://a/b", "--mqtt-key", "k.pem"}, "--mqtt-key needs --mqtt-cert FILE, its certificate"},
        {{"--publish", "mqtt://a/b", "--ha-discovery"}, "--ha-discovery needs --port NAME"},
        {{"--publish", "mqtt://a/b", "--port", "a", "--ha-discovery", "--ha-discovery"}, "--ha-discovery given twice"},
        {{"--publish"}, "--publish needs a URL"},
        {{"--publish", ""}, "--publish needs a URL"},
        {{"--publish", "mqtt://a/b", "--publish", "mqtt://a/c"}, "--publish given twice"},
        {{"--no-window", "--no-window", "--port", "a", "--record", "r"}, "--no-window given twice"},
        {{"--influx-token-file", "t", "--record", "r.csv"}, "--influx-token-file needs --influx URL"},
        {{"--influx", ""}, "--influx needs a URL"},
        {{"--metrics"}, "--metrics needs [HOST:]PORT"},
        {{"--metrics", "1", "--metrics", "2"}, "--metrics given twice"}};
    // The expected message doubles as the label of a failed case. EXPECT lets the loop go on, so
    // one run shows every case that fails.
    for (const auto& [arguments, problem] : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CommandAction::Refuse) << problem;
        EXPECT_EQ(line.problem, problem);
    }
}

// Each --limit is kept as given, in order; the outlets read them at start.
TEST(CommandLine, LimitIsRepeatableAndNeedsAValue) {
    // The three limits stand between other options to show that their order survives. "C9=x" has
    // no LOW:HIGH form and still gets through: at this stage a limit has to be there and not be
    // empty, no more.
    const CommandLine line = parse({"--limit", "C1=-1.5:2.0", "--no-window", "--port", "ttyUSB0", "--limit", "C3=:5",
                                    "--record", "r.csv", "--limit", "C9=x"});
    EXPECT_EQ(line.action, CommandAction::RunLogger);
    EXPECT_EQ(line.limits, (std::vector<std::string>{"C1=-1.5:2.0", "C3=:5", "C9=x"}));
    EXPECT_EQ(parse({"--limit"}).problem, "--limit needs CHANNEL=LOW:HIGH");
    EXPECT_EQ(parse({"--limit", ""}).problem, "--limit needs CHANNEL=LOW:HIGH");
    // A valid --limit in front does not soften the rule that --version stands alone.
    EXPECT_EQ(parse({"--limit", "C1=0:1", "--version"}).problem, "--version takes no other argument");
    EXPECT_NE(usageText().find("--limit C=LOW:HIGH"), std::string::npos);
    EXPECT_NE(usageText().find("or a --limit was refused"), std::string::npos);
}

// Both ends of the range belong to it: 1 and 1000 pass, 0 and 1001 are refused below. Without
// --speed the value is 1.
TEST(CommandLine, ReplayTakesAFileAndASpeedFromOneToAThousand) {
    const CommandLine line = parse({"--replay", "run 1.csv", "--speed", "1000", "--record", "again.csv"});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_EQ(line.replayPath.value_or(""), "run 1.csv");
    EXPECT_EQ(line.replaySpeed, 1000u);
    EXPECT_EQ(parse({"--replay", "r.csv"}).replaySpeed, 1u);
    EXPECT_EQ(parse({"--speed", "1", "--replay", "r.csv"}).replaySpeed, 1u);
    // Without a window: a backfill into the outlets, at --speed N or as fast as they take it.
    const CommandLine backfill = parse({"--no-window", "--replay", "r.csv", "--influx", "http://db/write?db=lab"});
    EXPECT_EQ(backfill.action, CommandAction::RunLogger);
    // replaySpeed cannot tell "--speed 1" from no --speed, as both give 1. The unset speedText
    // marks the second, which is how a backfill without a given speed is recognised.
    EXPECT_FALSE(backfill.speedText);
    EXPECT_EQ(parse({"--replay", "r.csv", "--no-window", "--speed", "20", "--record", "x.csv"}).action,
              CommandAction::RunLogger);
    // The number must be digits from end to end. "2.5" and " 10" would pass a conversion that
    // stops at the first odd character or skips leading spaces, and 99999999999 does not fit in 32
    // bits, so it must be refused and not wrapped round to some other speed.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases{
        {{"--replay"}, "--replay needs a file name"},
        {{"--replay", "a", "--replay", "b"}, "--replay given twice"},
        {{"--replay", "r.csv", "--speed"}, "--speed needs a number from 1 to 1000"},
        {{"--speed", "10"}, "--speed needs --replay FILE"},
        {{"--replay", "r.csv", "--speed", "0"}, "--speed takes a whole number from 1 to 1000, not '0'"},
        {{"--replay", "r.csv", "--speed", "1001"}, "--speed takes a whole number from 1 to 1000, not '1001'"},
        {{"--replay", "r.csv", "--speed", "99999999999"},
         "--speed takes a whole number from 1 to 1000, not '99999999999'"},
        {{"--replay", "r.csv", "--speed", "-5"}, "--speed takes a whole number from 1 to 1000, not '-5'"},
        {{"--replay", "r.csv", "--speed", "2.5"}, "--speed takes a whole number from 1 to 1000, not '2.5'"},
        {{"--replay", "r.csv", "--speed", " 10"}, "--speed takes a whole number from 1 to 1000, not ' 10'"},
        {{"--replay", "r.csv", "--port", "ttyUSB0"}, "--replay takes its readings from the file: it takes no --port"},
        {{"--replay", "r.csv", "--no-window"},
         "--no-window needs --record FILE, --publish URL, --influx URL, --metrics [HOST:]PORT or --web [HOST:]PORT"},
        {{"--replay", "r.csv", "--no-window", "--pictures", "p", "--record", "x.csv"},
         "--pictures is for the window: --no-window saves no pictures"}};
    // Replaying from a file excludes --port, and a replay without a window still needs an outlet,
    // but in that message the port is not asked for, since the file already gives the readings.
    for (const auto& [arguments, problem] : cases) {
        const CommandLine refused = parse(arguments);
        EXPECT_EQ(refused.action, CommandAction::Refuse) << problem;
        EXPECT_EQ(refused.problem, problem);
    }
}

// ESC ] 0 ; starts the sequence that sets a terminal's title, and BEL ends it. Quoted raw, the
// argument would act on the terminal that prints the error. Each control byte becomes four visible
// characters instead, ESC for example a backslash, x, 1 and B, and the plain characters between
// them stay as they are.
TEST(CommandLine, AnUnknownArgumentOrBadPortIsQuotedWithoutTerminalControls) {
    EXPECT_EQ(parse({"\x1b]0;x\x07"}).problem, "unknown argument '\\x1B]0;x\\x07'");
    EXPECT_EQ(parse({"--port", "\x1b]0;x"}).problem,
              "--port takes a port name as --list shows it (ttyUSB0, COM3), not '\\x1B]0;x'");
}

}  // namespace

namespace {

// parse() is in reach because all unnamed namespaces of one source file are the same namespace.
// The space in the folder's name checks that the value is kept whole.
TEST(CommandLine, PicturesNamesTheFolderOfTheWindowsPictures) {
    const CommandLine line = parse({"--pictures", "/tmp/bench pictures", "--port", "ttyUSB0"});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_EQ(line.picturesFolder.value_or(""), "/tmp/bench pictures");
    EXPECT_NE(usageText().find("--pictures DIR"), std::string::npos);
    // The lines with --no-window have a port and a recording and would run the logger, so the
    // refusal can come from the window's option alone. --recordings follows the rules of
    // --pictures but has its own message, which points to --record FILE.
    const std::vector<std::pair<std::vector<const char*>, std::string>> refused{
        {{"--pictures"}, "--pictures needs a folder name"},
        {{"--pictures", ""}, "--pictures needs a folder name"},
        {{"--pictures", "a", "--pictures", "b"}, "--pictures given twice"},
        {{"--no-window", "--port", "a", "--record", "r", "--pictures", "p"},
         "--pictures is for the window: --no-window saves no pictures"},
        {{"--recordings", ""}, "--recordings needs a folder name"},
        {{"--no-window", "--port", "a", "--record", "r", "--recordings", "d"},
         "--recordings is for the window's W key: --no-window records to --record FILE"}};
    // As in the tables above, action and message are both checked: a right message with another
    // action would still start the program.
    for (const auto& [arguments, problem] : refused) {
        const CommandLine refusal = parse(arguments);
        EXPECT_EQ(refusal.action, CommandAction::Refuse) << problem;
        EXPECT_EQ(refusal.problem, problem);
    }
}

}  // namespace
