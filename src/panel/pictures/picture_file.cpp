/*
 * Names saved files by date, checks their folder and writes the window's picture as a PNG.
 * savePicture asks folderProblem first, then picks a free name, creates the file empty and lets
 * SFML write over it; each way out returns a PictureOutcome with the lines to show. The statistics
 * saver shares the folder check, the naming and the outcome builders, so a change to those reaches
 * both.
 */
#include "panel/pictures/picture_file.hpp"

#include <SFML/System/Err.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "text/console_text.hpp"
#include "readings/local_time_text.hpp"
#include "panel/sfml_compat.hpp"

namespace {

// "2026-12-15T10:04:05.123+01:00" gives "20261215-100405".
std::string compactTime(std::chrono::system_clock::time_point when) {
    // The cuts rest on fixed positions in the ISO text: month at 5, day at 8, hour at 11, minute
    // at 14, second at 17. The fraction is dropped, so two saves within one second get the same
    // text and freeFileName has to number the later one.
    const std::string iso = isoLocalTimeText(when);
    return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) + "-" + iso.substr(11, 2) + iso.substr(14, 2) +
           iso.substr(17, 2);
}

PictureOutcome failure(const std::filesystem::path& path, const std::string& why) {
    return unsavedOutcome("Picture", path, why);
}

// SFML writes its own complaint to sf::err(); the panel says it in one line of its own.
class QuietLibrary {
public:
    // rdbuf returns the buffer it replaces; keeping it lets the destructor restore it however the
    // scope is left.
    QuietLibrary() : previous(sf::err().rdbuf(nullptr)) {}
    ~QuietLibrary() { sf::err().rdbuf(previous); }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    std::streambuf* previous;
};

}  // namespace

std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& stem,
                                   const std::string& extension, std::chrono::system_clock::time_point when) {
    const std::string timed = stem + "-" + compactTime(when);
    std::filesystem::path path = folder / (timed + extension);
    std::error_code ignored;
    // Counting starts at 2 because the plain name is the first: with that and "-2" taken, the
    // result ends in "-3". A check that fails counts as taken, so a name is returned only once it
    // is found absent.
    for (int copy = 2; std::filesystem::exists(path, ignored) || ignored; ++copy)
        path = folder / (timed + "-" + std::to_string(copy) + extension);
    return path;
}

std::filesystem::path freePictureName(const std::filesystem::path& folder, std::chrono::system_clock::time_point when) {
    return freeFileName(folder, "tqr350", ".png", when);
}

std::string folderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // Tested before error, because status may set error for a missing folder too, and the system's
    // wording would then replace this one.
    if (status.type() == std::filesystem::file_type::not_found) return "no such folder";
    if (error) return error.message();
    if (status.type() != std::filesystem::file_type::directory) return "not a folder";
    return "";
}

PictureOutcome savePicture(const sf::Image& picture, const std::filesystem::path& folder,
                           std::chrono::system_clock::time_point when) {
    if (const std::string problem = folderProblem(folder); !problem.empty()) return failure(folder, problem);
    std::error_code error;
    const std::filesystem::path path = freePictureName(folder, when);
    {
        // Taking the name first says why a folder refuses files (the PNG writer only fails).
        std::ofstream probe(path, std::ios::binary);
        // errno is read straight after the open, before another call can change it.
        if (!probe) return failure(path, std::strerror(errno));
    }
    bool written = false;
    {
        QuietLibrary quiet;
        written = sfml_compat::saveImage(picture, path);
    }
    if (!written) {
        // Removes the empty file made above or a partly written PNG. An error here is dropped,
        // since the failed save is what gets reported.
        std::filesystem::remove(path, error);
        return failure(path, "the PNG could not be written");
    }
    return savedOutcome("Picture", path);
}

PictureOutcome savedOutcome(const std::string& what, const std::filesystem::path& path) {
    PictureOutcome outcome;
    outcome.saved = true;
    outcome.path = path;
    outcome.consoleLine = what + " saved to " + consoleSafe(path.u8string());
    outcome.glassLine = outcome.consoleLine;
    return outcome;
}

PictureOutcome unsavedOutcome(const std::string& what, const std::filesystem::path& path, const std::string& why) {
    PictureOutcome outcome;
    outcome.path = path;
    outcome.consoleLine = "Error: " + what + " not saved to " + consoleSafe(path.u8string()) + ": " + why;
    // The glass gets no path, only the reason; saved keeps its default, false.
    outcome.glassLine = what + " not saved: " + why;
    return outcome;
}
