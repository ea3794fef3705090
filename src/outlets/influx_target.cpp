/*
 * Checks the URL and the token and builds from them the target the writer uses. The checks run in
 * order: scheme, characters, host and port, path and query, then the token; the first to fail
 * writes its reason into problem and ends the run. The caller must pass problem in empty, as
 * readToken takes an empty problem for success. parseInfluxUrl fills target as it goes and may
 * leave it half set on failure, while prepareInflux hands its target over only when everything
 * passed.
 */
#include "outlets/influx_target.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <vector>

#include "text/console_text.hpp"

namespace {

bool startsWithNoCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char wanted, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

// What a URL may hold as it is (RFC 3986's unreserved, sub-delimiters, '%' and the separators).
bool isUrlCharacter(char c) {
    // A plain char may be negative, which isalnum must not be given; the 0x80 limit keeps a locale
    // from admitting other letters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && (std::isalnum(byte) || std::string("-._~%!$'()*+,;=:@/?&[]").find(c) != std::string::npos);
}

// A colon counts as part of the host only inside brackets, where an IPv6 address needs it; outside
// it starts the port.
bool isHostCharacter(char c, bool bracketed) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || (bracketed && c == ':');
}

bool takeHostAndPort(const std::string& authority, InfluxTarget& target, std::string& problem) {
    if (authority.find('@') != std::string::npos) {
        problem = "takes no user or password: the token goes in --influx-token-file or " +
                  std::string(influxTokenVariable);
        return false;
    }
    std::string host = authority;
    std::string port;
    bool portGiven = false;
    // Brackets are looked at first because an IPv6 address has colons of its own. "[::1]:8086" has
    // its ']' at 4, so the host is "::1", the rest ":8086" and the port "8086".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            problem = "has a '[' without ']' around its host";
            return false;
        }
        host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            problem = "has something after its host's ']' that is not :PORT";
            return false;
        }
        portGiven = !rest.empty();
        if (portGiven) port = rest.substr(1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) { return isHostCharacter(c, true); })) {
            problem = "has no usable host";
            return false;
        }
    } else {
        // The first colon splits, so an IPv6 address without brackets does not pass: "::1" leaves
        // an empty host.
        const std::size_t colon = authority.find(':');
        portGiven = colon != std::string::npos;
        if (portGiven) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) { return isHostCharacter(c, false); })) {
            problem = "has no usable host";
            return false;
        }
    }
    target.host = host;
    // The port stays as the scheme set it before this call: 80, or 443 for https.
    if (!portGiven) return true;
    // Five digits at most keep stoi from overflowing. An empty port ("host:"), "80a" or "123456"
    // becomes 0, which the range check below refuses together with 0 itself and 65536.
    const bool digits = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    target.port = digits ? std::stoi(port) : 0;
    if (target.port < 1 || target.port > 65535) {
        problem = "has a port that is not 1 to 65535";
        return false;
    }
    return true;
}

// Splits "a=1&b=2"; false for a parameter without '=' or given twice.
bool takeQuery(const std::string& query, std::map<std::string, std::string>& parameters, std::string& problem) {
    std::size_t start = 0;
    // With <= an empty last part is visited too: "a=1&" comes back with start at 4, its size,
    // finds an empty parameter and is refused.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string parameter = query.substr(start, end - start);
        // Only the first '=' divides name from value, so a value may hold more of them; a part
        // that starts with '=' has no name and is refused.
        const std::size_t equals = parameter.find('=');
        if (equals == std::string::npos || equals == 0) {
            problem = "has a query part that is not NAME=VALUE: '" + parameter + "'";
            return false;
        }
        // emplace leaves an existing entry alone and reports it, which is how a repeated name
        // shows.
        if (!parameters.emplace(parameter.substr(0, equals), parameter.substr(equals + 1)).second) {
            problem = "names " + parameter.substr(0, equals) + " twice";
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool takePathAndQuery(const std::string& pathAndQuery, InfluxTarget& target, std::string& problem) {
    const std::size_t question = pathAndQuery.find('?');
    // Without a '?' the position is npos and the path is all of the text. It must match exactly,
    // so "/write/" is refused.
    const std::string path = pathAndQuery.substr(0, question);
    if (path != "/write" && path != "/api/v2/write") {
        problem = "must end in /write?db=NAME or /api/v2/write?org=ORG&bucket=BUCKET, not in '" + path + "'";
        return false;
    }
    target.version2 = path == "/api/v2/write";
    std::map<std::string, std::string> parameters;
    // Without a '?' takeQuery is not called and problem is still empty, so the general hint is
    // filled in; a reason from takeQuery is kept.
    if (question == std::string::npos || !takeQuery(pathAndQuery.substr(question + 1), parameters, problem)) {
        if (problem.empty()) problem = target.version2 ? "needs ?org=ORG&bucket=BUCKET" : "needs ?db=NAME";
        return false;
    }
    const std::vector<std::string> known = target.version2 ? std::vector<std::string>{"org", "orgID", "bucket", "precision"}
                                                           : std::vector<std::string>{"db", "rp", "consistency", "precision"};
    // Rebuilt in the map's order by name, each part ending in '&' so that the precision can
    // follow: "/write?rp=a&db=b" becomes "/write?db=b&rp=a&precision=u". Values are passed on as
    // written, with their percent escapes.
    std::string query;
    for (const auto& [name, value] : parameters) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            problem = "has a query parameter " + name + " that " + path + " does not take here" +
                      (name == "u" || name == "p" || name == "token"
                           ? std::string(" (credentials go in --influx-token-file or ") + influxTokenVariable + ")"
                           : std::string());
            return false;
        }
        // With empty values refused here, the check for completeness below needs to look only at
        // whether a name is there.
        if (value.empty()) {
            problem = "has an empty " + name;
            return false;
        }
        if (name == "precision") {
            // ms as earlier versions wrote with: the database holds the same times either way.
            if (value != "u" && value != "us" && value != "ms") {
                problem = "asks for precision=" + value + ": readings are written in microseconds";
                return false;
            }
            continue;  // added below in any case
        }
        query += name + "=" + value + "&";
    }
    // InfluxDB 2 takes the organisation by name or by ID, so either will do, but the bucket is
    // needed with both.
    const bool complete = target.version2 ? (parameters.count("org") || parameters.count("orgID")) &&
                                                parameters.count("bucket")
                                          : parameters.count("db") > 0;
    if (!complete) {
        problem = target.version2 ? "needs ?org=ORG&bucket=BUCKET" : "needs ?db=NAME";
        return false;
    }
    // Microseconds: InfluxDB 1.x knows them only as "u" (it reads "us" as nanoseconds, without
    // a word), VictoriaMetrics as both; InfluxDB 2 only as "us".
    target.path = path + "?" + query + (target.version2 ? "precision=us" : "precision=u");
    return true;
}

}  // namespace

bool parseInfluxUrl(const std::string& url, InfluxTarget& target, std::string& problem) {
    std::size_t start;
    if (startsWithNoCase(url, "http://")) {
        start = 7;
    } else if (startsWithNoCase(url, "https://")) {
        // Set before the host and port are read, so that a port in the URL still replaces 443.
        target.tls = true;
        target.port = 443;
        start = 8;
    } else {
        problem = "must start with http:// or https://";
        return false;
    }
    if (!std::all_of(url.begin(), url.end(), isUrlCharacter)) {
        problem = "holds a character that does not belong in a URL (a space, a control character, '#' or others)";
        return false;
    }
    const std::size_t slash = url.find('/', start);
    if (slash == std::string::npos) {
        problem = "needs a path: /write?db=NAME or /api/v2/write?org=ORG&bucket=BUCKET";
        return false;
    }
    return takeHostAndPort(url.substr(start, slash - start), target, problem) &&
           takePathAndQuery(url.substr(slash), target, problem);
}

namespace {

// Printable ASCII without spaces: what an Authorization header carries as it is.
bool isTokenText(const std::string& token) {
    // Bytes from 0x80 up fail whether char is signed (they are negative) or not (they are above
    // 0x7f). A line break fails as well; it would end the header early.
    return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A named file wins over the environment, even when it cannot be read. With neither, token stays
// unset and this succeeds; prepareInflux decides whether one is needed.
bool readToken(const std::string& tokenFile, const char* fromEnvironment, std::optional<std::string>& token,
               std::string& problem) {
    std::string where;
    if (!tokenFile.empty()) {
        std::ifstream file(tokenFile, std::ios::binary);
        std::string line;
        if (!file.is_open()) {
            problem = "Cannot read the token file " + consoleSafe(tokenFile);
            return false;
        }
        // An empty file leaves line empty and is reported below as holding no token. The file is
        // opened as binary, so a Windows line end leaves a '\r' to take off.
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        token = line;
        where = "The token file " + consoleSafe(tokenFile);
    } else if (fromEnvironment) {
        token = std::string(fromEnvironment);
        where = influxTokenVariable;
    } else {
        return true;
    }
    // The messages name where the token came from, never the token itself.
    if (token->empty()) problem = where + " holds no token";
    else if (!isTokenText(*token)) problem = where + " holds a token with a space or a control character";
    return problem.empty();
}

}  // namespace

std::string InfluxTarget::hostAndPort() const {
    // parseInfluxUrl strips the brackets and lets a colon into the host only from between them, so
    // a colon here means they must go back on.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool prepareInflux(const std::string& url, const std::string& tokenFile, const char* tokenFromEnvironment,
                   InfluxTarget& target, std::string& problem) {
    // Parsed into a local, so the caller's target is untouched by a failure.
    InfluxTarget parsed;
    if (!parseInfluxUrl(url, parsed, problem)) {
        // URL reasons are written to follow the option and its value; those of readToken are whole
        // sentences and go out as they are.
        problem = "--influx " + consoleSafe(url) + " " + problem;
        return false;
    }
    if (!readToken(tokenFile, tokenFromEnvironment, parsed.token, problem)) return false;
    if (parsed.version2 && !parsed.token) {
        problem = std::string("--influx with /api/v2/write needs a token: --influx-token-file FILE or ") +
                  influxTokenVariable;
        return false;
    }
    target = parsed;
    return true;
}
