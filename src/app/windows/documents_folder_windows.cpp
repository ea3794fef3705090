#include <windows.h>
// The known folders' ids defined here, so that no import library has to hold them.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "app/documents_folder.hpp"

std::filesystem::path defaultRecordingsFolder() {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = std::filesystem::path(path) / L"TQR350";
    CoTaskMemFree(path);
    return folder;
}
