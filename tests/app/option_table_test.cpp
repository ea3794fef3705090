#include "app/option_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace {

CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tqr350");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Each option of the table, checked the way its kind says the parser takes it: a new option
// is known, described and refused when misused without a test of its own.
TEST(OptionTable, TheParserTakesEveryOptionAsItsKindSays) {
    std::vector<std::optional<std::string> CommandLine::*> slots;  // not ordered: no set
    for (const OptionSpec& option : optionTable()) {
        const std::string name = option.name;
        EXPECT_EQ(findOption(name), &option) << name;
        if (option.alias) {
            EXPECT_EQ(findOption(option.alias), &option) << name;
        }
        EXPECT_FALSE(option.help.empty()) << name;
        switch (option.kind) {
            case OptionKind::Alone:
                EXPECT_NE(parse({option.name}).action, CommandAction::Refuse) << name;
                EXPECT_EQ(parse({option.name, "--no-window"}).problem, name + " takes no other argument");
                break;
            case OptionKind::Switch:
                EXPECT_EQ(parse({option.name, option.name}).problem, name + " given twice");
                break;
            case OptionKind::Value:
                ASSERT_NE(option.slot, nullptr) << name;
                EXPECT_EQ(std::find(slots.begin(), slots.end(), option.slot), slots.end())
                    << name << " shares its place with another option";
                slots.push_back(option.slot);
                EXPECT_EQ(parse({option.name, "a", option.name, "b"}).problem, name + " given twice");
                [[fallthrough]];
            case OptionKind::Repeatable:
                ASSERT_NE(option.argument, nullptr) << name;
                EXPECT_EQ(parse({option.name}).problem, name + " needs " + option.missingValue);
                EXPECT_EQ(parse({option.name, ""}).problem, name + " needs " + option.missingValue);
                break;
        }
    }
    EXPECT_EQ(findOption("--Record"), nullptr);
    EXPECT_EQ(findOption("-"), nullptr);
}

// --help gives each option a line of its own that begins with it and its value, in the table's order.
TEST(OptionTable, HelpDescribesEveryOptionOnALineOfItsOwn) {
    const std::string usage = usageText();
    std::size_t last = 0;
    for (const OptionSpec& option : optionTable()) {
        std::string label = std::string("\n  ") + (option.alias ? std::string(option.alias) + ", " : "") + option.name;
        if (option.argument) label += std::string(" ") + option.argument;
        const std::size_t at = usage.find(label + " ");
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_GT(at, last) << label;
        last = at;
        EXPECT_NE(usage.find(option.help.back()), std::string::npos) << label;
    }
}

}  // namespace
