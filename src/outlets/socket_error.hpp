// The reason the last socket call of this thread failed, in the words the console shows on
// every system ("Address already in use"): errno on Linux, WSAGetLastError() on Windows, whose
// sockets leave errno alone. One body per system (linux/, windows/).
#pragma once

#include <string>

// Forgets the last reason, before the call to be judged.
void clearSocketError();

// The reason, or "" when the call left none.
std::string socketErrorText();
