// The settings files beneath the command line: what they give, what wins, and every kind of
// wrong file refused with one line that names the file and, for a key, its line.
#include "app/settings_command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "scoped_variable.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own for settings files and runs the whole path from arguments to
// CommandLine, files included.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Its own folder: the builds' test runs may overlap.
        folder = fs::temp_directory_path() / ("tqr350-settings-" + std::to_string(std::random_device{}()));
        // A random number can repeat, so a folder left by a run that was cut short is emptied
        // before use.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Returns the full path, ready to follow --config. A name may hold a subfolder, but that
    // folder must exist already, since opening a stream does not make it.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // Binary mode keeps the line ends as given on each platform. The temporary stream closes
        // at the end of this statement, so the file is complete before anyone reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    static CommandLine parse(std::vector<std::string> arguments) {
        // The program's name takes the first place, as in argv, where the parser does not look for
        // an option.
        arguments.insert(arguments.begin(), "tqr350");
        std::vector<const char*> pointers;
        // The pointers lead into the strings of arguments, so that vector must not change from
        // here until the parser returns.
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        return parseCommandLineWithSettings(static_cast<int>(pointers.size()), pointers.data());
    }

    // The problem of a start with the settings file TEXT alone.
    std::string problemOf(const std::string& text) {
        // Writes the same file name on each call, so a case replaces the one before it and the
        // expected path stays the same.
        const CommandLine line = parse({"--config", write("s.toml", text)});
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(line.action, CommandAction::Refuse) << text;
        return line.problem;
    }

    fs::path folder;
};

TEST_F(SettingsFileTest, AFileAloneStartsTheLoggerWithValuesThatHoldSpaces) {
    const std::string file = write("ttyUSB0.toml",
                                   "# a bench\n"
                                   "port = \"/dev/ttyUSB0\"\n"
                                   "record = \"/var/lib/bench 1/r.csv\"\n"
                                   "limit = [\"C1=-1.5:2.0\", \"C3=0.53:2.10/0.05\"]\n"
                                   "metrics = 9400\n"
                                   "publish = \"mqtt://broker.lan/lab/bench1\"\n"
                                   "ha-discovery = true\n");
    // The port and --no-window together make a logger; the port comes from the file alone.
    const CommandLine line = parse({"--no-window", "--config", file});
    ASSERT_EQ(line.action, CommandAction::RunLogger) << line.problem;
    // The folder /dev/ is taken off, so a port given by path and one given by name end up the
    // same.
    EXPECT_EQ(line.portName, "ttyUSB0");
    EXPECT_EQ(line.recordPath, "/var/lib/bench 1/r.csv");
    EXPECT_EQ(line.limits, (std::vector<std::string>{"C1=-1.5:2.0", "C3=0.53:2.10/0.05"}));
    // The file holds a number, which becomes the text that the option would have had on the
    // command line.
    EXPECT_EQ(line.metricsAddress, "9400");
    EXPECT_TRUE(line.haDiscovery);
}

TEST_F(SettingsFileTest, TheCommandLineWinsAndALaterFileWinsOverAnEarlierOne) {
    const std::string common = write("common.toml",
                                     "record = \"common.csv\"\n"
                                     "pictures = \"common-pictures\"\n"
                                     "limit = [\"C1=0:1\", \"C2=0:1\"]\n"
                                     "port = \"ttyUSB0\"\n");
    // Shares only the key record with common.toml, so the result shows whether files are merged
    // key by key or replaced whole.
    const std::string port = write("port.toml", "record = \"port.csv\"\nha-discovery = false\n");
    const CommandLine files = parse({"--config", common, "--config", port});
    ASSERT_EQ(files.action, CommandAction::RunPanel) << files.problem;
    EXPECT_EQ(files.recordPath, "port.csv");
    // Only the earlier file sets this key, and the later one leaves it standing.
    EXPECT_EQ(files.picturesFolder, "common-pictures");
    EXPECT_FALSE(files.haDiscovery);

    // The options given directly win over both files, while keys they do not touch, such as the
    // port, still come from the files.
    const CommandLine over = parse({"--config", common, "--config", port, "--record", "mine.csv", "--limit", "C4=:5"});
    ASSERT_EQ(over.action, CommandAction::RunPanel) << over.problem;
    EXPECT_EQ(over.recordPath, "mine.csv");
    EXPECT_EQ(over.limits, std::vector<std::string>{"C4=:5"});  // the command line's limits replace the files'
    EXPECT_EQ(over.portName, "ttyUSB0");

    // Another source on the command line replaces the file's port rather than clashing with it.
    const CommandLine replay = parse({"--config", common, "--replay", "old.csv"});
    ASSERT_EQ(replay.action, CommandAction::RunPanel) << replay.problem;
    // The port is gone altogether, not merely outranked: a port and a replay are two sources for
    // the same readings.
    EXPECT_FALSE(replay.portName);
    EXPECT_EQ(replay.replayPath, "old.csv");
}

TEST_F(SettingsFileTest, TheUsersOwnFileIsReadWhenThereAndNeededByNothingElse) {
#ifdef _WIN32
    const ScopedVariable config("APPDATA", folder.string().c_str());
#else
    // The user's own file is looked for beneath this folder, as tqr350/tqr350.toml. Pointing the
    // variable at the test's folder keeps the real settings of whoever runs the test out of it.
    const ScopedVariable config("XDG_CONFIG_HOME", folder.string().c_str());
#endif
    EXPECT_EQ(parse({}).action, CommandAction::RunPanel);  // no file: no error
    // Made only now, as the check above needs the file to be absent.
    fs::create_directories(folder / "tqr350");
    write("tqr350/tqr350.toml", "port = \"ttyACM1\"\n");
    EXPECT_EQ(parse({}).portName, "ttyACM1");
    // A --config file takes the place of the user's own.
    EXPECT_FALSE(parse({"--config", write("other.toml", "")}).portName);

    // An array that is never closed, so the file is not TOML and a plain start must be refused.
    write("tqr350/tqr350.toml", "port = [\n");
    EXPECT_EQ(parse({}).action, CommandAction::Refuse);
    // The broken file is still in place: these three must work all the same, so that a user with a
    // bad settings file can still ask for help.
    for (const char* alone : {"--help", "--version", "--list"}) EXPECT_NE(parse({alone}).action, CommandAction::Refuse);
}

TEST_F(SettingsFileTest, OnlyThePresentOptionalFilesAreRead) {
    const std::string missing = (folder / "ttyUSB7.toml").string();
    // The missing file is passed over and the remaining options are enough to start the logger.
    const CommandLine optional = parse({"--config-if-present", missing, "--port", "ttyUSB7", "--no-window", "--metrics", "1"});
    EXPECT_EQ(optional.action, CommandAction::RunLogger) << optional.problem;
    const CommandLine required = parse({"--config", missing});
    ASSERT_EQ(required.action, CommandAction::Refuse);
    // rfind with position 0 finds the text only at the very start, so this asks whether the
    // problem begins so. The reason after the last colon is left open.
    EXPECT_EQ(required.problem.rfind(missing + ": cannot be read: ", 0), 0u) << required.problem;
}

// Each wrong key, type or value: the file, the line of the key or of the array's element, why.
TEST_F(SettingsFileTest, AWrongKeyTypeOrValueIsRefusedAtItsLine) {
    const struct {
        const char* text;
        std::string line;  // ":LINE: ..." after the file's name, its start
    } cases[] = {
        {"port = \"ttyUSB0\"\n\ncolour = \"red\"\n", ":3: unknown key 'colour'"},
        {"help = true\n", ":1: unknown key 'help'"},
        {"config = \"other.toml\"\n", ":1: unknown key 'config'"},
        {"[record]\nfile = \"a.csv\"\n", ":1: record takes a text"},
        {"\nport = 5\n", ":2: port takes a text"},
        {"record = 2.10\n", ":1: record takes a text"},
        {"metrics = 1.15\n", ":1: metrics takes a text or a number"},
        {"ha-discovery = \"yes\"\n", ":1: ha-discovery takes true or false"},
        {"limit = \"C1=1:2\"\n", ":1: limit takes an array of texts"},
        {"limit = [\n  \"C1=1:2\",\n  0.53,\n]\n", ":3: limit takes an array of texts"},
        {"# bench\nport = \"usb/ttyUSB0\"\n", ":2: --port takes a port name"},
        {"record = \"\"\n", ":1: record needs a file name"},
        {"speed = 1001\nreplay = \"r.csv\"\n", ":1: --speed takes a whole number from 1 to 1000"},
        {"limit = [\n  \"C1=0.53:2.10\",\n  \"C2=2:1\",\n]\n", ":3: "},
        {"limit = [\n  \"C1=0.53:2.10\",\n  \"C1=1:2\",\n]\n", ":3: "},
        // The outlets' values, checked as their starts check them.
        {"# bench\n\npublish = \"mqtt://broker.lan\"\n", ":3: Cannot publish to mqtt://broker.lan: "},
        {"subscribe = \"http://broker.lan/lab\"\n", ":1: Cannot subscribe to http://broker.lan/lab: "},
        {"\nmetrics = 65536\n", ":2: --metrics "},
        {"influx = \"http://db.lan:8086/query?db=lab\"\n", ":1: --influx http://db.lan:8086/query?db=lab "},
        {"port = \n", ":1: not a TOML file: "},
        {"port = \"ttyUSB0\"\nport = \"ttyUSB1\"\n", ":2: not a TOML file: "},
        {"port = \"ttyUSB0\"\n[[[\n", ":2: not a TOML file: "},
        {"[[ [\n", ":1: not a TOML file: "},
        {"port = \"ttyUSB0\"\nlimit--\xc3\xa9 = 1\n", ":2: not a TOML file: "},
        {"\xc3\xa9 = 1\n", ":1: not a TOML file: "},
        {"port = \"ttyUSB0\"\n[\"a\".[\n", ":2: not a TOML file: "},
        {"port = \"tty\xff\"\n", ":1: not a TOML file: "},
        {"\x89PNG\r\n\x1a\n", ":1: not a TOML file: "},
    };
    for (const auto& wrong : cases) {
        const std::string problem = problemOf(wrong.text);
        const std::string expected = (folder / "s.toml").string() + wrong.line;
        // Compares only the start, so a case may give as little as the line number and leave the
        // wording open.
        EXPECT_EQ(problem.rfind(expected, 0), 0u) << "file: " << wrong.text << "\nproblem: " << problem;
        // The console gets one line per problem, even where the TOML parser's own message might
        // span several.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

// What is not a small regular file is refused before it is read: nothing waits on a FIFO.
TEST_F(SettingsFileTest, WhatIsNotASmallRegularFileIsRefusedUnread) {
    std::vector<std::pair<std::string, std::string>> cases;  // the path, the end of the problem
    fs::create_directories(folder / "a folder.toml");
    cases.push_back({(folder / "a folder.toml").string(), ": is not a regular file (a folder, a FIFO, a device): refused"});
    // The file is one long comment of 300 KiB, so nothing but its size, above the 256 KiB allowed,
    // can get it refused.
    cases.push_back({write("huge.toml", std::string(300 * 1024, '#')), ": is larger than 256 KiB, too large for a settings file: refused"});
#ifndef _WIN32
    const std::string fifo = (folder / "fifo.toml").string();
    // A FIFO without a writer blocks whoever opens it for reading, so a loader that opened first
    // and checked later would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, ": is not a regular file (a folder, a FIFO, a device): refused"});
    // A device that never reaches an end, so it has to be turned away by its kind and not by
    // reading until a limit.
    cases.push_back({"/dev/zero", ": is not a regular file (a folder, a FIFO, a device): refused"});
    const std::string everyones = write("everyones.toml", "port = \"ttyUSB0\"\n");
    // Set explicitly, because the umask usually takes the write permission for others away when a
    // file is created. The last 6 of 0666 holds the bit that gets the file refused.
    ASSERT_EQ(chmod(everyones.c_str(), 0666), 0);
    cases.push_back({everyones, ": may be changed by every user: refused (chmod o-w the file)"});
#endif
    for (const auto& [path, end] : cases) {
        // The optional form forgives only a file that is absent: one that is there but unfit is
        // refused in the same words.
        for (const char* option : {"--config", "--config-if-present"}) {
            const CommandLine line = parse({option, path});
            ASSERT_EQ(line.action, CommandAction::Refuse) << path;
            // The whole line is compared here, since these reasons are fixed texts.
            EXPECT_EQ(line.problem, path + end);
        }
    }
}

}  // namespace
