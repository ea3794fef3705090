// Console lines of the windowed program: one body per platform (linux/, windows/).
#pragma once

#include <string>

// A windowed program on Windows has no console of its own. Started from a terminal (cmd,
// PowerShell), it joins that terminal's console, so its standard output and error appear
// there; a stream that already goes to a file or pipe keeps going there. Double-clicked, it
// opens no console. Returns false when the lines lead nowhere: neither stream is set and there
// is no console. On Linux the streams are the terminal's already: true.
bool attachParentConsole();

// For a start that failed with no console to say why: shows text (what the program wrote
// while starting) in a message box and waits until it is closed. Nothing on Linux.
void showStartupFailure(const std::string& text);
