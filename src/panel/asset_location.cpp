#include "panel/asset_location.hpp"

#include <system_error>

#include "panel/executable_path.hpp"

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
