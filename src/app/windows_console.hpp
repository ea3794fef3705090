// Console lines of the windowed program on Windows.
#pragma once

#ifdef _WIN32
// A windowed program has no console of its own. Started from a terminal (cmd, PowerShell), it
// joins that terminal's console, so its standard output and error appear there; a stream that
// already goes to a file or pipe keeps going there. Double-clicked, it opens no console.
void attachParentConsole();
#else
// Elsewhere the streams are the terminal's already.
inline void attachParentConsole() {}
#endif
