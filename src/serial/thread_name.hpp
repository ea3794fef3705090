// Names the calling thread in process listings (benchmarks/idle_cost.py measures it by its
// name): one body per platform (linux/, windows/).
#pragma once

void nameThisThread(const char* name);
