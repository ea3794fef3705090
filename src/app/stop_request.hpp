// The windowless logger's end on request: SIGINT and SIGTERM (on Windows Ctrl+C, Ctrl+Break
// and the console's close). The handler only notes the request (an atomic flag, and on POSIX a
// byte into a pipe that the waits watch); the logger's loop does the work of the end.
#pragma once

#include <chrono>

// Installs the handlers. Call once, on the thread that then checks for the request.
void installStopRequestHandlers();

// True once a stop was asked for.
bool stopRequested();

// Waits up to timeout, less when a stop is asked for meanwhile. True when one was.
bool waitForStopRequest(std::chrono::milliseconds timeout);

// The logger has finished its end (Windows: lets the console's close go on; elsewhere nothing).
void stopRequestHandled();
