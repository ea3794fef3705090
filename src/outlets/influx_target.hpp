// What --influx URL, --influx-token-file FILE and TQR350_INFLUX_TOKEN ask for, checked before
// any port or window opens.
#pragma once

#include <optional>
#include <string>

// The environment variable that may hold the database's token.
inline constexpr const char* influxTokenVariable = "TQR350_INFLUX_TOKEN";

struct InfluxTarget {
    bool tls = false;   // https://
    std::string host;   // a name or an address; an IPv6 address without its brackets
    int port = 80;      // 80 for http://, 443 for https:// unless the URL names one
    std::string path;   // "/write" or "/api/v2/write", with the query and precision=u (2: us)
    bool version2 = false;
    std::optional<std::string> token;  // sent as "Authorization: Token ..."; never printed

    // "host:8086", or "[::1]:8086".
    std::string hostAndPort() const;
};

// The URL alone, as prepareInflux reads it: false with the reason in problem (to follow
// "--influx URL ").
bool parseInfluxUrl(const std::string& url, InfluxTarget& target, std::string& problem);

// Reads http(s)://HOST[:PORT]/write?db=NAME[&rp=...] (InfluxDB 1.x, VictoriaMetrics) or
// http(s)://HOST[:PORT]/api/v2/write?org=ORG&bucket=BUCKET (InfluxDB 2). Returns false with
// one line in problem (ready to follow "Error: ") for another scheme or path, no host, a bad
// port, a user or password in the URL, a fragment, a missing db (1.x) or org or bucket (2), a
// precision other than u, us (or ms, which earlier versions took), characters that do not belong
// in a URL, or a token missing (2), unreadable, empty or holding spaces or control characters.
// The token comes from the first line of tokenFile when one is named, else from
// tokenFromEnvironment (may be null).
bool prepareInflux(const std::string& url, const std::string& tokenFile, const char* tokenFromEnvironment,
                   InfluxTarget& target, std::string& problem);
