// Where a saved picture goes when --pictures names no folder: the user's Pictures folder (the
// Pictures known folder on Windows, the XDG pictures folder elsewhere), else the home folder,
// else the working folder. One body per platform.
#pragma once

#include <filesystem>

std::filesystem::path defaultPicturesFolder();
