// The end on request of the windowless logger and of the panel: SIGINT and SIGTERM (on Windows
// Ctrl+C, Ctrl+Break and the console's close and logoff). The handler only notes the request
// (an atomic flag, and on POSIX a byte into a pipe that the waits watch); the logger's loop or
// the panel's frame loop does the work of the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Installs the handlers. Call once, on the thread that then checks for the request.
void installStopRequestHandlers();

// True once a stop was asked for.
bool stopRequested();

// Waits up to timeout, less when a stop is asked for meanwhile. True when one was.
bool waitForStopRequest(std::chrono::milliseconds timeout);

// What turns ready once a stop is asked for, and stays so, for a wait of its own to watch
// (WindowWait): the pipe's read end on POSIX, the event's handle on Windows. None before the
// handlers are installed or when they could not make it.
std::optional<std::intptr_t> stopRequestWaitable();

// The end is finished (Windows: lets the console's close go on; elsewhere nothing).
void stopRequestHandled();
