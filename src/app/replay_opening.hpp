// The start of a replay, with a window or without: the file of --replay opened as a recording.
#pragma once

#include "app/command_line.hpp"
#include "sources/replay_player.hpp"

// Opens the recording of --replay in player; false after its error line ("Error: Cannot
// replay FILE: ...") when it is not one, or when --record would write into it.
bool openReplay(const CommandLine& commandLine, ReplayPlayer& player);
