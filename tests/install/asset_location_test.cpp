// Choosing between the working folder's assets and the installed copies.
#include "panel/asset_location.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// A scratch folder that is the working folder while the test runs.
class AssetLocation : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tqr350-assets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        scratch = pattern;
        previous = fs::current_path();
        fs::create_directories(scratch / "work");
        fs::create_directories(scratch / "share/tqr350/medias");
        fs::create_directories(scratch / "share/tqr350/fonts");
        fs::current_path(scratch / "work");
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(scratch);
    }
    fs::path installed() const { return scratch / "share/tqr350"; }

    fs::path scratch;
    fs::path previous;
};

TEST_F(AssetLocation, TheWorkingFolderWinsWhenItHoldsBothFolders) {
    fs::create_directory("medias");
    fs::create_directory("fonts");
    EXPECT_EQ(chooseAssetFolder(installed()), fs::path());
    EXPECT_EQ(assetPath(fs::path(), "medias/base_white.png"), "medias/base_white.png");
}

TEST_F(AssetLocation, OtherwiseTheInstalledCopiesAreUsed) {
    fs::create_directory("medias");  // one of the two is not enough
    EXPECT_EQ(chooseAssetFolder(installed()), installed());
    EXPECT_EQ(assetPath(installed(), "fonts/7segment.ttf"), (installed() / "fonts/7segment.ttf").string());

    fs::remove_all(installed() / "medias");  // a damaged install is still the install: its loads fail
    EXPECT_EQ(chooseAssetFolder(installed()), installed());
}

TEST_F(AssetLocation, WithNeitherTheWorkingFolderIsTriedAsBefore) {
    fs::remove_all(installed());
    EXPECT_EQ(chooseAssetFolder(installed()), fs::path());
    EXPECT_EQ(chooseAssetFolder(fs::path()), fs::path());
}

// The program that opens the window is installed in libexec/tqr350/.
TEST_F(AssetLocation, InstalledCopiesLieInTheDataFolderSeenFromThePanelProgramsFolder) {
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(installedAssetFolder(), (executable.parent_path() / "../../share/tqr350").lexically_normal());
}

}  // namespace
