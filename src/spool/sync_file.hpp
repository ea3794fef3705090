// Asks the system to put an open file's written bytes on the disk (fdatasync, _commit).
#pragma once

#include <cstdio>

bool syncFile(std::FILE* file);
