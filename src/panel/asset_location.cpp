#include "panel/asset_location.hpp"

#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

// The installed assets' folder relative to the executable's folder ("../../share/tqr350" from
// the panel program in libexec/tqr350 of a GNU layout, "." for the Windows zip), set by the
// build from its install directories.
#ifndef TQR350_ASSETS_FROM_BINARY
#error "TQR350_ASSETS_FROM_BINARY must be set by the build"
#endif

namespace fs = std::filesystem;

namespace {

bool holdsAssetFolders(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder / "medias", error) && fs::is_directory(folder / "fonts", error);
}

// The running executable's own path; empty when the system does not tell.
fs::path executablePath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return fs::path(buffer.substr(0, length));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
#endif
}

}  // namespace

fs::path installedAssetFolder() {
    const fs::path executable = executablePath();
    if (executable.empty()) return {};
    return (executable.parent_path() / TQR350_ASSETS_FROM_BINARY).lexically_normal();
}

fs::path chooseAssetFolder(const fs::path& installedFolder) {
    if (holdsAssetFolders(".") || installedFolder.empty()) return {};
    std::error_code error;
    const bool installed = fs::is_directory(installedFolder / "medias", error) ||
                           fs::is_directory(installedFolder / "fonts", error);
    return installed ? installedFolder : fs::path();
}

std::string assetPath(const fs::path& folder, const std::string& relativePath) {
    if (folder.empty()) return relativePath;
    return (folder / fs::path(relativePath)).string();
}
