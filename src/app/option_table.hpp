// Every option of the command line, written once: its name, its value, what --help says of it
// and how the parser takes it. --help prints its options from this table and the parser knows
// options by it; the manual page and the Windows README are checked against --help.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line_values.hpp"

enum class OptionKind {
    Alone,       // --version, --help, --list: the only argument of the command line
    Switch,      // no value, at most once
    Value,       // a value, at most once
    Repeatable,  // a value, any number of times
};

enum class OptionGroup { General, Publishing, Metrics, Database, Web };

struct OptionSpec {
    const char* name;
    const char* alias;         // a short name ("-h"), or null
    const char* argument;      // the value's name in --help ("FILE"), or null
    const char* missingValue;  // what "--x needs ..." says when the value is missing, or null
    OptionKind kind;
    OptionGroup group;
    unsigned column;                                // where --help's description starts
    std::vector<const char*> help;                  // --help's lines, without the indent
    std::optional<std::string> CommandLine::*slot;  // where a Value goes; null for the others
};

// The options in --help's order.
const std::vector<OptionSpec>& optionTable();

// The option an argument names (by its name or its alias), or null.
const OptionSpec* findOption(const std::string& argument);

// --help's part that describes the options: each group under its heading.
std::string optionsHelpText();
