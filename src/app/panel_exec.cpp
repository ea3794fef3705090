// The window on Linux: this program (tqr350, tqr350-demo) links no graphics library, so that
// the windowless logger maps none; asked for the window, it becomes its panel program, which
// parses the same command line again and does every check of its own. Same process: same
// pid, the panel's exit status is the program's.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/panel_window.hpp"
#include "app/startup_report.hpp"

// The panel program's name (tqr350-panel), and its installed folder relative to the installed
// front's folder ("../libexec/tqr350"), both set by the build.
#if !defined(TQR350_PANEL_PROGRAM) || !defined(TQR350_PANEL_FROM_BINARY)
#error "TQR350_PANEL_PROGRAM and TQR350_PANEL_FROM_BINARY must be set by the build"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int startFailed = 1;

int cannotStart(const std::string& reason) {
    std::cerr << "Error: Cannot open the window: " << reason << std::endl;
    return startFailed;
}

// Replaces this process with the program at path; returns errno when it could not.
int execute(const fs::path& path, char** argv) {
    ::execv(path.c_str(), argv);
    return errno;
}

}  // namespace

std::ostream* windowLibraryErrors() { return nullptr; }

// The panel program is looked for next to this one (a build folder), then at its installed
// place, found from this program's own so that a relocated install finds its own.
int runPanelWindow(const CommandLine&, const serial_io::PortLocations&, char** argv, StartupReport& report) {
    report.finish();
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return cannotStart("cannot tell where this program is (/proc/self/exe: " + error.message() + ")");
    std::cout.flush();
    const fs::path beside = self.parent_path() / TQR350_PANEL_PROGRAM;
    int failure = execute(beside, argv);
    if (failure != ENOENT) return cannotStart(beside.string() + ": " + std::strerror(failure));
    const fs::path installed = (self.parent_path() / TQR350_PANEL_FROM_BINARY / TQR350_PANEL_PROGRAM).lexically_normal();
    failure = execute(installed, argv);
    if (failure != ENOENT) return cannotStart(installed.string() + ": " + std::strerror(failure));
    return cannotStart("no " TQR350_PANEL_PROGRAM " at " + beside.string() + " or " + installed.string());
}
