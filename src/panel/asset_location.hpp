// Where the panel's pictures and fonts are read from: medias/ and fonts/ in the working folder
// when both are there, otherwise the copies installed with the program.
#pragma once

#include <filesystem>
#include <string>

// The folder that holds the installed medias/ and fonts/, found from the executable's own
// location; empty when it cannot be told.
std::filesystem::path installedAssetFolder();

// The folder to read the assets from: empty (the working folder, by relative paths) when it
// holds both medias/ and fonts/, or when installedFolder holds neither of them; otherwise
// installedFolder.
std::filesystem::path chooseAssetFolder(const std::filesystem::path& installedFolder);

// The path to load one asset ("medias/base_white.png") from, below the chosen folder.
std::string assetPath(const std::filesystem::path& folder, const std::string& relativePath);
