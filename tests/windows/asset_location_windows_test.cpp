// Where the Windows program finds its installed pictures and fonts: beside the .exe, as the
// Windows zip lays them out, whatever the working folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panel/asset_location.hpp"

namespace {

namespace fs = std::filesystem;

// A null module handle stands for the running .exe; its full path minus the file name is the
// folder.
fs::path programFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, length)).parent_path();
}

TEST(AssetLocationOnWindows, CopiesBesideTheProgramAreFoundFromAnotherWorkingFolder) {
    const fs::path beside = programFolder();
    // Stops before anything is created, because the cleanup below deletes the whole medias folder.
    ASSERT_FALSE(fs::exists(beside / "medias")) << "a medias folder is already beside the test program";
    fs::create_directories(beside / "medias");
    fs::create_directories(beside / "fonts");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read back.
    std::ofstream(beside / "medias" / "probe.txt") << "beside the program";

    const fs::path previous = fs::current_path();
    const fs::path elsewhere = fs::temp_directory_path() / "tqr350-assets-elsewhere";
    fs::create_directories(elsewhere);
    fs::current_path(elsewhere);

    const fs::path chosen = chooseAssetFolder(installedAssetFolder());
    std::string text;
    std::getline(std::ifstream(assetPath(chosen, "medias/probe.txt")), text);

    // The working folder belongs to the whole process, and Windows won't remove a folder that is
    // still current.
    fs::current_path(previous);
    fs::remove_all(beside / "medias");
    fs::remove_all(beside / "fonts");
    fs::remove_all(elsewhere);
    // Checked only after the cleanup, since a failing ASSERT returns at once and would leave the
    // folders behind.
    ASSERT_FALSE(chosen.empty());
    // Compares the paths as text, as the folders are gone by now.
    EXPECT_EQ((chosen / "medias").lexically_normal(), (beside / "medias").lexically_normal());
    EXPECT_EQ(text, "beside the program");
}

}  // namespace
