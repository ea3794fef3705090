// Joins the console of the terminal that started the windowed program (see the header).
#include "app/console_attach.hpp"

#include <windows.h>

#include <cstdio>

namespace {

constexpr const char* messageBoxTitle = "TQR350 front panel";

// True when the stream already leads somewhere: a file, a pipe or a console handed over by the
// caller (tqr350.exe > panel.log 2>&1). A windowed program started from a terminal has none.
bool streamIsSet(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool attachParentConsole() {
    const bool outputSet = streamIsSet(STD_OUTPUT_HANDLE);
    const bool errorSet = streamIsSet(STD_ERROR_HANDLE);
    if (outputSet && errorSet) return true;
    // Fails when the parent has no console (double-clicked in Explorer): the lines are dropped.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return outputSet || errorSet;
    // std::cout and std::cerr write through these C streams.
    if (!outputSet) std::freopen("CONOUT$", "w", stdout);
    if (!errorSet) std::freopen("CONOUT$", "w", stderr);
    return true;
}

void showStartupFailure(const std::string& text) {
    const std::string shown = "The front panel could not start.\n\n" + text;
    MessageBoxA(nullptr, shown.c_str(), messageBoxTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
