/*
 * Checks which hosts count as local, which Authorization headers match a password, how a password
 * file is read and how texts and voltages become JSON. The functions are called directly, with no
 * server running, and share no state between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "web/web_access.hpp"
#include "web/web_json.hpp"

TEST(WebAccess, OnlyLoopbackAddressesAreLoopback) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"0.0.0.0", "::", "127.0.0", "127.0.0.1.5", "127..0.1", "128.0.0.1", "127.0.0.1x",
                             "localhost.example.com", "192.168.1.10", ""})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(WebAccess, HostHeadersOfAnotherSiteAreRefused) {
    // The port may be left out, but one that is given must match. An IPv6 address needs its
    // brackets, so "::1:8080" is refused below.
    for (const char* host : {"localhost", "localhost:8080", "127.0.0.1:8080", "[::1]:8080", "127.0.0.1"})
        EXPECT_TRUE(isLocalHostHeader(host, 8080)) << host;
    // A rebinding attacker's name, another port, a name that starts like ours, none at all.
    for (const char* host : {"evil.example:8080", "localhost:8081", "localhost.evil.example:8080",
                             "127.0.0.1:80800", "", "LOCALHOST:8080x", "::1:8080"})
        EXPECT_FALSE(isLocalHostHeader(host, 8080)) << host;
}

TEST(WebAccess, BasicAuthorizationTakesOnlyThePassword) {
    // "user:2.10 s3cret" and ":2.10 s3cret"
    EXPECT_TRUE(basicAuthorizationMatches("Basic dXNlcjoyLjEwIHMzY3JldA==", "2.10 s3cret"));
    // Neither the case of the scheme nor an empty user name matters.
    EXPECT_TRUE(basicAuthorizationMatches("basic OjIuMTAgczNjcmV0", "2.10 s3cret"));
    // In the third text the last letter differs only in bits that the padding discards, so it
    // decodes to the accepted bytes and must still be refused.
    const char* refused[] = {
        "Basic dXNlcjoyLjEwIHMzY3JldA",   // padding missing
        "Basic dXNlcjoyLjEwIHMzY3JlVA==",  // "user:2.10 s3creT"
        "Basic dXNlcjoyLjEwIHMzY3JldB==",  // not the one text of its bytes
        "Basic dXNlcjoyLjEw",              // "user:2.10", a prefix of the password
        "Basic dXNlcg==",                  // "user", no colon
        "Bearer dXNlcjoyLjEwIHMzY3JldA==",
        "Basic dXNl=cjoyLjEwIHMzY3JldA=",  // padding inside
        "Basic !!!!",
        "",
    };
    for (const char* authorization : refused)
        EXPECT_FALSE(basicAuthorizationMatches(authorization, "2.10 s3cret")) << authorization;
    EXPECT_FALSE(constantTimeEqual("abc", "abcd"));
    EXPECT_FALSE(constantTimeEqual("", "a"));
    EXPECT_TRUE(constantTimeEqual("", ""));
}

TEST(WebAccess, PasswordFileGivesItsFirstLineOrOneReason) {
    const std::string path = ::testing::TempDir() + "web-password-test";
    std::string password, problem;
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read. The carriage return is not part of the password.
        std::ofstream(path) << "0.53 pass\r\nsecond line\n";
    }
    ASSERT_TRUE(readWebPassword(path, password, problem)) << problem;
    EXPECT_EQ(password, "0.53 pass");
    {
        std::ofstream(path) << "\nsecond\n";
    }
    EXPECT_FALSE(readWebPassword(path, password, problem));
    EXPECT_EQ(problem, "Cannot read the web password file " + path + ": its first line is empty");
    std::remove(path.c_str());
    EXPECT_FALSE(readWebPassword(path, password, problem));
    EXPECT_EQ(problem, "Cannot read the web password file " + path + ": there is no such file");
    // This path exists and can be opened, so only a look at the kind of file can refuse it.
    EXPECT_FALSE(readWebPassword("/dev/null", password, problem));
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
}

TEST(WebJson, InstrumentTextsStayInertText) {
    EXPECT_EQ(jsonString("ttyUSB0"), "\"ttyUSB0\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // JSON itself does not require <, > and & to be escaped; doing so keeps markup out of the
    // text.
    EXPECT_EQ(jsonString("<script>&\n\x1b\x7f"), "\"\\u003cscript\\u003e\\u0026\\u000a\\u001b\\u007f\"");
    EXPECT_EQ(jsonString("\xc3\xa9"), "\"\xc3\xa9\"");                  // é stays
    // Each byte that is not part of a valid character gives one replacement character.
    EXPECT_EQ(jsonString("\xff\xc3"), "\"\\ufffd\\ufffd\"");             // no UTF-8
    EXPECT_EQ(jsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");  // a surrogate
    // Hundredths become an exact decimal text in quotes, while a missing value is a bare null.
    EXPECT_EQ(jsonVolts(-115), "\"-1.15\"");
    EXPECT_EQ(jsonVolts(std::nullopt), "null");
}
