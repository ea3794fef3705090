#include "serial/thread_name.hpp"

// Windows' listings show no thread names.
void nameThisThread(const char*) {}
