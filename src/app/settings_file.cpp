#include "app/settings_file.hpp"

#include <cstdint>

#include "app/settings_file_text.hpp"
#include "text/console_text.hpp"

// The one file that parses TOML; no exceptions: errors come back as values.
#define TOML_EXCEPTIONS 0
// toml++ 3.3 asserts on some malformed files that its parser goes on to report as errors
// ("[[[" where a key belongs): its checks are off, as in a release build, so that a Debug
// build refuses such a file with its line instead of aborting.
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>

namespace {

SettingsFile refused(std::string problem) {
    SettingsFile file;
    file.problem = std::move(problem);
    return file;
}

// Settings whose value is a number may be written as one: metrics = 9400, speed = 4.
bool takesNumber(const OptionSpec& option) {
    const std::string argument = option.argument ? option.argument : "";
    return argument == "N" || argument == "[HOST:]PORT";
}

// The value of a node as a text, or false when it is of another type.
bool valueText(const OptionSpec& option, const toml::node& node, std::string& text) {
    if (const auto* string = node.as_string()) {
        text = string->get();
        return true;
    }
    if (const auto* integer = node.as_integer(); integer && takesNumber(option)) {
        text = std::to_string(integer->get());
        return true;
    }
    return false;
}

std::string typeWanted(const OptionSpec& option) {
    switch (option.kind) {
        case OptionKind::Switch: return "true or false";
        case OptionKind::Repeatable: return "an array of texts (" + std::string(option.name + 2) + " = [\"...\"])";
        default: return takesNumber(option) ? "a text or a number" : "a text";
    }
}

}  // namespace

std::string settingsFileShownName(const std::filesystem::path& path) { return consoleSafe(path.u8string()); }

SettingsFile readSettingsFile(const std::filesystem::path& path) {
    const std::string shown = settingsFileShownName(path);
    const SettingsFileText text = readSettingsFileText(path);
    if (!text.problem.empty()) {
        SettingsFile file = refused(shown + ": " + text.problem);
        file.missing = text.missing;
        return file;
    }
    const auto place = [&shown](const toml::source_region& region) {
        return shown + ":" + std::to_string(region.begin.line);
    };
    toml::parse_result parsed = toml::parse(text.text, path.u8string());
    if (!parsed)
        return refused(place(parsed.error().source()) + ": not a TOML file: " +
                       consoleSafe(std::string(parsed.error().description())));
    SettingsFile file;
    for (auto&& [key, node] : parsed.table()) {
        const std::string name = std::string(key.str());
        const OptionSpec* option = findOption("--" + name);
        if (!option || option->kind == OptionKind::Alone || name == "config" || name == "config-if-present")
            return refused(place(key.source()) + ": unknown key '" + consoleSafe(name) +
                           "' (the keys are the long options' names, without \"--\")");
        Setting setting;
        setting.option = option;
        const std::string wrongType = place(node.source()) + ": " + name + " takes " + typeWanted(*option);
        if (option->kind == OptionKind::Switch) {
            const auto* flag = node.as_boolean();
            if (!flag) return refused(wrongType);
            setting.on = flag->get();
            setting.places.push_back(place(node.source()));
        } else if (option->kind == OptionKind::Repeatable) {
            const auto* array = node.as_array();
            if (!array) return refused(wrongType);
            for (const toml::node& element : *array) {
                std::string value;
                if (!valueText(*option, element, value))
                    return refused(place(element.source()) + ": " + name + " takes " + typeWanted(*option));
                setting.values.push_back(value);
                setting.places.push_back(place(element.source()));
            }
        } else {
            std::string value;
            if (!valueText(*option, node, value)) return refused(wrongType);
            setting.values.push_back(value);
            setting.places.push_back(place(node.source()));
        }
        file.settings.push_back(std::move(setting));
    }
    return file;
}
