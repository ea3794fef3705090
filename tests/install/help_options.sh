# Sourced by the checks of the documents against --help. --help prints its options from the
# program's one table of options, each on a line of its own that begins with it.
# The options a text names, one a line:
options_in() { grep -oE '(^|[^a-zA-Z0-9-])(-h|--[a-z][a-z-]*[a-z])' | grep -oE -- '-.*' | sort -u; }
# The options of the table, from --help's text on standard input:
described_in_help() { grep -E '^  -' | options_in; }
