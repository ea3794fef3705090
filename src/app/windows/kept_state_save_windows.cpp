/*
 * Writes the state to a temporary file beside the target, then moves it into place, so that a
 * failed write leaves the earlier state as it was.
 */
#include <windows.h>

#include <fstream>
#include <string>

#include "app/kept_state.hpp"

bool saveKeptState(const std::filesystem::path& file, const KeptState& state, std::string& problem) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);  // under %APPDATA%, the user's own
    std::filesystem::path temporary = file;
    temporary += L".new";
    {
        // The block closes the stream before the move, which Windows would refuse on a file still
        // open here.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << keptStateText(state);
        out.flush();
        if (!out) {
            problem = "cannot write " + temporary.string();
            return false;
        }
    }
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = "cannot replace " + file.string() + " (error " + std::to_string(GetLastError()) + ")";
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
