/*
 * Sets the environment variables that settingsFolder() depends on and compares the path or the
 * empty result it returns, with one test for Windows and another for other systems.
 */
#include "app/settings_folder.hpp"

#include <gtest/gtest.h>

#include "scoped_variable.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
TEST(SettingsFolder, IsUnderTheRoamingApplicationData) {
    {
        ScopedVariable appData("APPDATA", "C:\\Users\\Zo\xC3\xAB\\AppData\\Roaming");
        ASSERT_TRUE(settingsFolder());
        EXPECT_EQ(settingsFolder()->filename(), "tqr350");
        EXPECT_EQ(settingsFolder()->parent_path().filename(), "Roaming");
    }
    ScopedVariable none("APPDATA", nullptr);
    EXPECT_FALSE(settingsFolder());
}
#else
TEST(SettingsFolder, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        std::optional<std::string> folder;
    };
    // An unset, empty or relative XDG_CONFIG_HOME gives way to .config under HOME; when HOME is
    // unset or relative too, no folder is expected.
    const Case cases[] = {
        {"/tmp/conf", "/home/zoe", "/tmp/conf/tqr350"},
        {nullptr, "/home/zoe", "/home/zoe/.config/tqr350"},
        {"", "/home/zoe", "/home/zoe/.config/tqr350"},
        {"relative/conf", "/home/zoe", "/home/zoe/.config/tqr350"},  // ignored, as the rules say
        {nullptr, nullptr, std::nullopt},
        {nullptr, "not/absolute", std::nullopt},
    };
    for (const Case& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable home("HOME", c.home);
        const auto folder = settingsFolder();
        // A mismatch ends the test here, so *c.folder below is read only when it holds a value.
        ASSERT_EQ(folder.has_value(), c.folder.has_value()) << (c.config ? c.config : "(none)");
        if (folder) {
            EXPECT_EQ(folder->string(), *c.folder);
        }
    }
}
#endif
