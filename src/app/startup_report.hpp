// What the program says while it starts, kept for a program that has no console to say it on:
// tqr350.exe double-clicked in Explorer has none, so a failed start would go unseen; its
// lines are shown in a message box instead (console_attach.hpp).
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

class StartupReport {
public:
    // With keep, everything written to streams (a null one is skipped) from now on is kept
    // instead; without, the streams are left alone and nothing is kept.
    StartupReport(std::initializer_list<std::ostream*> streams, bool keep);
    ~StartupReport() { finish(); }
    StartupReport(const StartupReport&) = delete;
    StartupReport& operator=(const StartupReport&) = delete;

    // The start is over: the streams get their own buffers back, and later lines are not kept.
    void finish();

    // The lines written until the start was over; empty when nothing was kept.
    std::string text() const { return kept.str(); }

private:
    std::stringbuf kept;
    std::vector<std::pair<std::ostream*, std::streambuf*>> taken;  // each stream and its own buffer
};
