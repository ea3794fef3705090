#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tqr350");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, NoArgumentRunsThePanelWithoutRecording) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_FALSE(line.recordPath);
}

TEST(CommandLine, VersionAndHelpStandAlone) {
    EXPECT_EQ(parse({"--version"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(parse({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(parse({"-h"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(versionText().rfind("tqr350 ", 0), 0u);
    EXPECT_NE(usageText().find("--record FILE"), std::string::npos);
}

TEST(CommandLine, UsageNamesEveryExitStatus) {
    const std::string usage = usageText();
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  "}) EXPECT_NE(usage.find(status), std::string::npos) << status;
    for (const char* refusal : {"the file of --record", "the URL of --publish", "its password file was refused"})
        EXPECT_NE(usage.find(refusal), std::string::npos) << refusal;
}

TEST(CommandLine, RecordTakesTheNextArgumentAsItsFile) {
    for (const char* path : {"log.csv", "--help", "C:\\logs\\run 1.csv", "-"}) {
        const CommandLine line = parse({"--record", path});
        EXPECT_EQ(line.action, CommandAction::RunPanel) << path;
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

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    const std::vector<std::vector<const char*>> cases{
        {"--verbose"}, {"extra"}, {"--record"}, {"--record", ""}, {"--record", "a", "--record", "b"},
        {"--version", "--help"}, {"--help", "x"}, {"--record", "a", "--version"}, {"-h", "-h"}, {"-v"},
        {"--port"}, {"--port", ""}, {"--port", "a", "--port", "b"}, {"--list", "--port", "a"},
        {"--port", "a", "--list"}, {"--list", "x"}, {"--port", "/dev/ttyUSB0"}, {"--port", "..\\COM3"},
        {"--port", "tty\tUSB0"}};
    for (const auto& arguments : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CommandAction::Refuse) << arguments.front();
        EXPECT_FALSE(line.problem.empty());
    }
}

TEST(CommandLine, NoWindowRunsTheLoggerWithItsPortAndPublishing) {
    const CommandLine line = parse({"--publish", "mqtt://broker/lab/bench1", "--mqtt-ca", "ca.pem",
                                    "--mqtt-password-file", "pw", "--no-window", "--port", "ttyUSB0"});
    EXPECT_EQ(line.action, CommandAction::RunLogger);
    EXPECT_EQ(line.portName.value_or(""), "ttyUSB0");
    EXPECT_EQ(line.publishUrl.value_or(""), "mqtt://broker/lab/bench1");
    EXPECT_EQ(line.mqttCaFile.value_or(""), "ca.pem");
    EXPECT_EQ(line.mqttPasswordFile.value_or(""), "pw");
    EXPECT_FALSE(line.recordPath);
    EXPECT_EQ(parse({"--no-window", "--port", "COM3", "--record", "r.csv"}).action, CommandAction::RunLogger);
    // The panel publishes too.
    EXPECT_EQ(parse({"--publish", "mqtt://broker/lab"}).action, CommandAction::RunPanel);
}

TEST(CommandLine, RefusesLoggerAndPublishingOptionsThatDoNotFit) {
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases{
        {{"--no-window", "--record", "r.csv"}, "--no-window needs --port NAME"},
        {{"--no-window", "--port", "ttyUSB0"}, "--no-window needs --record FILE, --publish URL or both"},
        {{"--no-window", "--list"}, "--list takes no other argument"},
        {{"--mqtt-ca", "ca.pem"}, "--mqtt-ca needs --publish URL"},
        {{"--mqtt-password-file", "pw"}, "--mqtt-password-file needs --publish URL"},
        {{"--publish"}, "--publish needs a URL"},
        {{"--publish", ""}, "--publish needs a URL"},
        {{"--publish", "mqtt://a/b", "--publish", "mqtt://a/c"}, "--publish given twice"},
        {{"--no-window", "--no-window", "--port", "a", "--record", "r"}, "--no-window given twice"}};
    for (const auto& [arguments, problem] : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CommandAction::Refuse) << problem;
        EXPECT_EQ(line.problem, problem);
    }
}

TEST(CommandLine, AnUnknownArgumentOrBadPortIsQuotedWithoutTerminalControls) {
    EXPECT_EQ(parse({"\x1b]0;x\x07"}).problem, "unknown argument '\\x1B]0;x\\x07'");
    EXPECT_EQ(parse({"--port", "\x1b]0;x"}).problem,
              "--port takes a port name as --list shows it (ttyUSB0, COM3), not '\\x1B]0;x'");
}

}  // namespace

namespace {

TEST(CommandLine, PicturesNamesTheFolderOfTheWindowsPictures) {
    const CommandLine line = parse({"--pictures", "/tmp/bench pictures", "--port", "ttyUSB0"});
    EXPECT_EQ(line.action, CommandAction::RunPanel);
    EXPECT_EQ(line.picturesFolder.value_or(""), "/tmp/bench pictures");
    EXPECT_NE(usageText().find("--pictures DIR"), std::string::npos);
    const std::vector<std::pair<std::vector<const char*>, std::string>> refused{
        {{"--pictures"}, "--pictures needs a folder name"},
        {{"--pictures", ""}, "--pictures needs a folder name"},
        {{"--pictures", "a", "--pictures", "b"}, "--pictures given twice"},
        {{"--no-window", "--port", "a", "--record", "r", "--pictures", "p"},
         "--pictures is for the window: --no-window saves no pictures"}};
    for (const auto& [arguments, problem] : refused) {
        const CommandLine refusal = parse(arguments);
        EXPECT_EQ(refusal.action, CommandAction::Refuse) << problem;
        EXPECT_EQ(refusal.problem, problem);
    }
}

}  // namespace
