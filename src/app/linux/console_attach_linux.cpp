#include "app/console_attach.hpp"

// The streams are the terminal's already.
bool attachParentConsole() { return true; }
void showStartupFailure(const std::string&) {}
