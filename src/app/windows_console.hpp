// Console lines of the windowed program on Windows.
#pragma once

#include <string>

#ifdef _WIN32
// A windowed program has no console of its own. Started from a terminal (cmd, PowerShell), it
// joins that terminal's console, so its standard output and error appear there; a stream that
// already goes to a file or pipe keeps going there. Double-clicked, it opens no console.
// Returns false when the lines lead nowhere: neither stream is set and there is no console.
bool attachParentConsole();

// For a start that failed with no console to say why: shows text (what the program wrote
// while starting) in a message box and waits until it is closed.
void showStartupFailure(const std::string& text);
#else
// Elsewhere the streams are the terminal's already.
inline bool attachParentConsole() { return true; }
inline void showStartupFailure(const std::string&) {}
#endif
