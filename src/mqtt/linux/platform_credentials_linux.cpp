/*
 * Judges from a file's permission bits whether its owner alone can open it, and otherwise words
 * the refusal together with the chmod command to run.
 */
#include "mqtt/platform_credentials.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/console_text.hpp"

namespace {

std::string octalMode(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}

}  // namespace

bool checkOwnerOnly(const std::string& path, std::string& problem) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    const unsigned mode = static_cast<unsigned>(status.st_mode);
    if ((mode & 077u) == 0) return true;
    // Read for others is tested first, so 0644 gives "readable by others" although its group can
    // read it too; 0620 has neither read bit and gets the last wording.
    const char* who = (mode & 004u) ? "readable by others" : (mode & 040u) ? "readable by its group" : "open to its group or others";
    problem = std::string("it is ") + who + " (mode " + octalMode(mode) + "); chmod 600 " + consoleEcho(path);
    return false;
}

bool systemCaStoreUsable() { return true; }
