// The windowless replay (--no-window --replay FILE): a recording sent to the outlets, the way
// a lab loads old recordings into its database. No instrument to keep pace with: each reading
// waits for room in every outlet rather than be dropped, and the rows go as fast as the
// outlets take them (or at --speed N). A progress line every few seconds:
//     Replay of FILE: N readings sent, P% of the file
// and at the end one of:
//     Replay of FILE: all N readings delivered                                   (exit 0)
//     Replay of FILE: N readings played, not all delivered (said above)          (exit 1)
//     Replay of FILE: stopped before its end: N readings sent, the rest not      (exit 1)
#pragma once

#include "app/command_line.hpp"

class StartupReport;

// The exit status: 0 when every reading of the file reached every outlet, 1 when one did not
// or SIGINT or SIGTERM stopped it first, 2 when the file or an outlet's option was refused.
int runHeadlessReplay(const CommandLine& commandLine, StartupReport& report);
