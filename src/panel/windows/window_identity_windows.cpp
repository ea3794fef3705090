// Windows has no window class for a desktop entry to match: nothing to set.
#include "panel/window_identity.hpp"

void setWindowClassName(std::uintptr_t, const char*) {}
