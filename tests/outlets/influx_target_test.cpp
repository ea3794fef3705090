// --influx URL and its token: what is written where (the refusals run end to end).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>

#include "outlets/influx_target.hpp"
#include "outlets/listen_address.hpp"

TEST(InfluxTarget, TakesTheWriteEndpointsAndAsksForMicroseconds) {
    struct Case {
        const char* url;
        bool tls;
        const char* hostAndPort;
        const char* path;
        bool version2;
    };
    // The address is rebuilt rather than copied: db comes before rp, bucket before org, and
    // precision goes last whatever place or value it had. So "rp=week&db=lab&precision=us" becomes
    // "db=lab&rp=week&precision=u". A missing port becomes 443 with TLS and 80 without, and the
    // escape %20 stays as written.
    const Case cases[] = {
        // InfluxDB 1.x reads "us" as nanoseconds: /write says "u".
        {"http://db.lan:8086/write?db=lab", false, "db.lan:8086", "/write?db=lab&precision=u", false},
        {"HTTPS://db.lan/write?rp=week&db=lab&precision=us", true, "db.lan:443", "/write?db=lab&rp=week&precision=u",
         false},
        // precision=ms, which earlier versions wrote with, still starts: written in microseconds.
        {"http://[::1]:8428/write?precision=ms&db=lab", false, "[::1]:8428", "/write?db=lab&precision=u", false},
        {"http://127.0.0.1/api/v2/write?org=my%20lab&bucket=b", false, "127.0.0.1:80",
         "/api/v2/write?bucket=b&org=my%20lab&precision=us", true},
    };
    for (const Case& c : cases) {
        InfluxTarget target;
        std::string problem;
        // ASSERT ends the whole test here, since the fields compared below mean nothing after a
        // refusal.
        ASSERT_TRUE(prepareInflux(c.url, "", "token", target, problem)) << c.url << ": " << problem;
        EXPECT_EQ(target.tls, c.tls) << c.url;
        EXPECT_EQ(target.hostAndPort(), c.hostAndPort) << c.url;
        EXPECT_EQ(target.path, c.path) << c.url;
        EXPECT_EQ(target.version2, c.version2) << c.url;
    }
}

TEST(InfluxTarget, TheTokenFileWinsOverTheEnvironmentAndIsNeverShown) {
    const auto file = std::filesystem::temp_directory_path() / ("tqr350-token-" + std::to_string(std::random_device{}()));
    {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // it is read. Binary mode keeps the \r\n on each platform: the token must come out without
        // its \r.
        std::ofstream(file, std::ios::binary) << "from-file\r\nsecond line\n";
    }
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://h/api/v2/write?org=o&bucket=b", file.string(), "from-env", target, problem));
    EXPECT_EQ(target.token.value_or(""), "from-file");
    ASSERT_TRUE(prepareInflux("http://h/write?db=lab", "", "from-env", target, problem));
    EXPECT_EQ(target.token.value_or(""), "from-env");
    // The same target still holds "from-env" from the call before, so this also shows that an old
    // token is cleared.
    ASSERT_TRUE(prepareInflux("http://h/write?db=lab", "", nullptr, target, problem));
    EXPECT_FALSE(target.token);
    // A token with a space in it is refused, and the message must not quote it.
    EXPECT_FALSE(prepareInflux("http://h/write?db=lab", "", "secret token", target, problem));
    EXPECT_EQ(problem.find("secret"), std::string::npos) << problem;
    std::filesystem::remove(file);
}

TEST(ListenAddress, PortAloneListensOnLoopback) {
    // An IPv6 host keeps its brackets when shown, and ports 1 and 65535 are the ends of the range.
    const std::pair<const char*, const char*> accepted[] = {
        {"9400", "127.0.0.1:9400"}, {"0.0.0.0:9400", "0.0.0.0:9400"}, {"[::1]:1", "[::1]:1"},
        {"lab-pc.local:65535", "lab-pc.local:65535"}};
    for (const auto& [text, shown] : accepted) {
        ListenAddress address;
        std::string problem;
        ASSERT_TRUE(parseListenAddress(text, address, problem)) << text << ": " << problem;
        EXPECT_EQ(address.text(), shown);
    }
    // 0 and 65536 lie just outside the range, 99999999999 does not fit in 32 bits, and in
    // "::1:9400" nothing marks where the host ends.
    for (const char* refused : {"", "0", "65536", "99999999999", "-1", "host:", ":9400", "::1:9400", "[]:9400", "a b:1"}) {
        ListenAddress address;
        std::string problem;
        EXPECT_FALSE(parseListenAddress(refused, address, problem)) << refused;
    }
}
