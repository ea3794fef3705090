/*
 * Gives the calling thread its name; Linux accepts at most 15 characters.
 */
#include "serial/thread_name.hpp"

#include <pthread.h>

void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }
