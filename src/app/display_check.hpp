// Whether the window can be opened at all, asked before the graphics library tries (it ends
// the process when there is no display).
#pragma once

#include <string>

// Empty when a display answers; otherwise the one error line that says why none does and
// what to do.
std::string displayProblem();
