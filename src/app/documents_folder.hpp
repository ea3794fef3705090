// Where W's recordings go when --recordings names no folder: TQR350 in the user's Documents
// folder (the Documents known folder on Windows; $XDG_DOCUMENTS_DIR, else the XDG user dirs'
// documents folder, else ~/Documents elsewhere). One body per platform.
#pragma once

#include <filesystem>

// Empty when no home folder is known.
std::filesystem::path defaultRecordingsFolder();
