#include "app/settings_command_line.hpp"

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/option_table.hpp"
#include "app/outlet_factories.hpp"
#include "app/settings_file.hpp"
#include "app/settings_folder.hpp"
#include "measure/limit_band.hpp"

namespace {

CommandLine refused(std::string problem) {
    CommandLine line;
    line.action = CommandAction::Refuse;
    line.problem = std::move(problem);
    return line;
}

// The files to read, in order: the ones named, else the user's own when it is there.
std::vector<SettingsFileName> settingsFilesOf(const CommandLine& line) {
    if (!line.configFiles.empty()) return line.configFiles;
    const auto folder = settingsFolder();
    if (!folder) return {};
    return {{(*folder / "tqr350.toml").u8string(), false}};
}

// The options the command line names (it was parsed already, so a value follows each that takes one).
std::set<std::string> optionsGiven(int argc, const char* const* argv, int first) {
    std::set<std::string> given;
    for (int i = first; i < argc; ++i) {
        const OptionSpec* option = findOption(argv[i]);
        if (!option) continue;
        given.insert(option->name);
        if (option->kind == OptionKind::Value || option->kind == OptionKind::Repeatable) ++i;
    }
    return given;
}

// The outlets' values, checked here as their starts check them, so that the line is known.
std::optional<std::string> outletValueProblem(const std::string& name, const std::string& value) {
    if (name == "--publish" || name == "--subscribe") return mqttUrlProblem(name, value);
    if (name == "--metrics") return metricsAddressProblem(value);
    if (name == "--influx") return influxUrlProblem(value);
    return std::nullopt;
}

// Why a setting's values cannot be taken, "FILE:LINE: ...", or empty: the checks of one value
// that the command line makes as it reads it, each at the line of its value.
std::string settingProblem(const Setting& setting) {
    const OptionSpec& option = *setting.option;
    std::vector<std::string> limits;
    for (std::size_t i = 0; i < setting.values.size(); ++i) {
        const std::string& value = setting.values[i];
        if (value.empty()) return setting.places[i] + ": " + (option.name + 2) + " needs " + option.missingValue;
        if (auto problem = optionValueProblem(option.name, value)) return setting.places[i] + ": " + *problem;
        if (auto problem = outletValueProblem(option.name, value)) return setting.places[i] + ": " + *problem;
        if (std::string(option.name) == "--limit") {
            limits.push_back(value);  // with the ones before it: a channel given twice is refused at its second
            const LimitsParse parse = parseLimits(limits);
            if (!parse.problem.empty()) return setting.places[i] + ": " + parse.problem;
        }
    }
    return "";
}

}  // namespace

CommandLine parseCommandLineWithSettings(int argc, const char* const* argv, int first) {
    const CommandLine line = parseCommandLine(argc, argv, first, true);
    if (line.action != CommandAction::RunPanel) return line;  // refused, or --help, --version, --list

    std::map<std::string, Setting> settings;  // by option; a later file's replaces an earlier's
    std::vector<std::string> order;
    for (const SettingsFileName& name : settingsFilesOf(line)) {
        SettingsFile file = readSettingsFile(std::filesystem::u8path(name.path));
        if (file.missing && !name.required) continue;
        if (!file.problem.empty()) return refused(file.problem);
        for (Setting& setting : file.settings) {
            if (!settings.count(setting.option->name)) order.push_back(setting.option->name);
            settings[setting.option->name] = std::move(setting);
        }
    }
    if (settings.empty()) return parseCommandLine(argc, argv, first);

    // The files' options first, then the command line's own, and parsed together, so that
    // what they allow together is checked as for one command line.
    std::set<std::string> given = optionsGiven(argc, argv, first);
    // A source of readings named on the command line (a port, a recording, a broker) replaces
    // the file's source, as a port on the command line replaces the file's port.
    const char* const sources[] = {"--port", "--replay", "--subscribe"};
    for (const char* source : sources)
        if (given.count(source)) {
            given.insert(std::begin(sources), std::end(sources));
            if (!given.count("--replay")) given.insert("--speed");
            break;
        }
    std::vector<std::string> arguments(argv, argv + first);
    for (const std::string& name : order) {
        const Setting& setting = settings[name];
        if (given.count(name)) continue;
        if (std::string problem = settingProblem(setting); !problem.empty()) return refused(problem);
        if (setting.option->kind == OptionKind::Switch) {
            if (setting.on) arguments.push_back(name);
            continue;
        }
        for (const std::string& value : setting.values) arguments.insert(arguments.end(), {name, value});
    }
    arguments.insert(arguments.end(), argv + first, argv + argc);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    return parseCommandLine(static_cast<int>(pointers.size()), pointers.data(), first);
}
