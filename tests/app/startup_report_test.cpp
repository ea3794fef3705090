/*
 * Writes to string streams handed to a StartupReport and checks where the text lands: in text()
 * while it captures, in the stream itself once it has finished, is destroyed or was told not to
 * capture.
 */
#include "app/startup_report.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The null stream: a program that never loads the window library has no stream of its.
TEST(StartupReport, KeepsTheLinesOfEveryStreamInOrderUntilTheStartIsOver) {
    std::ostringstream output, error;
    StartupReport report({&output, nullptr, &error}, true);
    output << "Recording to C:\\logs\\a.csv" << std::endl;
    error << "Failed to load image \"medias/base_white.png\"" << std::endl;
    output << "Error loading font" << std::endl;
    report.finish();
    output << "Closed COM5 port" << std::endl;

    // Both streams feed one text, so the error line stands between the two output lines.
    EXPECT_EQ(report.text(),
              "Recording to C:\\logs\\a.csv\nFailed to load image \"medias/base_white.png\"\nError loading font\n");
    EXPECT_EQ(output.str(), "Closed COM5 port\n");  // after the start, the stream's own again
    EXPECT_EQ(error.str(), "");
}

TEST(StartupReport, WithAConsoleLeavesTheStreamsAlone) {
    std::ostringstream output;
    {
        StartupReport report({&output}, false);
        output << "Error loading font" << std::endl;
        EXPECT_EQ(report.text(), "");
    }
    EXPECT_EQ(output.str(), "Error loading font\n");
}

TEST(StartupReport, GivesTheStreamsBackWhenItEnds) {
    std::ostringstream output;
    {
        // Without finish(), the destructor alone must give the stream back, and "kept" must not
        // turn up in it.
        StartupReport report({&output}, true);
        output << "kept";
    }
    output << "own";
    EXPECT_EQ(output.str(), "own");
}

}  // namespace
