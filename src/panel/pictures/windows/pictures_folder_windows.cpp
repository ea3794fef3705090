/*
 * Picks the default folder for pictures on Windows, trying Pictures, then the user's profile, then
 * the working folder.
 */
#include <windows.h>
// The known folders' ids defined here, so that no import library has to hold them.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <system_error>

#include "panel/pictures/pictures_folder.hpp"

namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
    // Runs after a failed call as well: path is then null, which CoTaskMemFree ignores. The
    // assignment above has already copied the text.
    CoTaskMemFree(path);
    return folder;
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

}  // namespace

std::filesystem::path defaultPicturesFolder() {
    // Both folders are looked up before the loop starts; their order here sets the preference.
    for (const std::filesystem::path& candidate : {knownFolder(FOLDERID_Pictures), knownFolder(FOLDERID_Profile)})
        if (isFolder(candidate)) return candidate;
    return ".";
}
