// Saving what the window shows: the file's name, a folder that takes it, and the lines that
// say how it went.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <SFML/Graphics/Image.hpp>

// "tqr350-YYYYMMDD-HHMMSS.png" in local time; when that file exists, "-2", "-3"... before
// ".png": a picture never replaces a file.
std::filesystem::path freePictureName(const std::filesystem::path& folder, std::chrono::system_clock::time_point when);
// The same for any file the panel saves beside its pictures: `stem` + "-YYYYMMDD-HHMMSS" +
// `extension` (".csv"), numbered likewise when taken.
std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& stem,
                                   const std::string& extension, std::chrono::system_clock::time_point when);
// Why the folder cannot take a file; empty when it can.
std::string folderProblem(const std::filesystem::path& folder);

struct PictureOutcome {
    bool saved = false;
    std::filesystem::path path;  // where it was saved or was to be saved
    std::string consoleLine;     // "Picture saved to PATH", or the error line saying why not
    std::string glassLine;       // the short form for the glass
};

// The lines of a file saved or not saved; `what` names it ("Picture", "Statistics").
PictureOutcome savedOutcome(const std::string& what, const std::filesystem::path& path);
PictureOutcome unsavedOutcome(const std::string& what, const std::filesystem::path& path, const std::string& why);

// Writes the picture as a PNG into the folder under a free name.
PictureOutcome savePicture(const sf::Image& picture, const std::filesystem::path& folder,
                           std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
