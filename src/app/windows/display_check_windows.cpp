#include "app/display_check.hpp"

// A Windows desktop is always there for a windowed program.
std::string DisplayCheck::connect() { return {}; }
void DisplayCheck::release() {}
