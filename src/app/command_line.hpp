// The program's command line: no argument starts the panel; --no-window starts the windowless
// logger; --replay FILE plays a recording in the panel; --subscribe URL shows a logger's
// readings from a broker; --version, --help (-h) and --list
// print and end.
#pragma once

#include <optional>
#include <string>

#include "app/command_line_values.hpp"

// argv[first] is the first argument looked at (1 for a program's own command line).
// argumentsOnly: each argument and its value is checked, not what they allow together (the
// settings files may add what is missing), and the action stays RunPanel for --no-window.
CommandLine parseCommandLine(int argc, const char* const* argv, int first = 1, bool argumentsOnly = false);

// Why VALUE cannot be the value of the option NAME ("--port"), or nothing when it can be.
// The checks of one value alone, shared by the command line and the settings file.
std::optional<std::string> optionValueProblem(const std::string& name, const std::string& value);

// "tqr350 <version>".
std::string versionText();

// The short usage text that --help prints.
std::string usageText();

// What a refused command line prints on stderr: "Error: " and the problem, then one line
// that names program's --help (the usage itself would push the problem off the screen).
std::string refusalText(const std::string& problem, const std::string& program);
