/*
 * Splits a broker URL into scheme, user, broker list and topic prefix, and builds the forms of it
 * that messages show. parsePublishUrl refuses bad characters first, so that the later steps cut
 * well-formed text, and then works from left to right: the scheme sets TLS and the default port,
 * the first '/' after it parts the authority from the prefix, and each broker between commas goes
 * through parseHostAndPort. The first fault ends the parse with its reason in problem, and target
 * may then be partly filled.
 */
#include "mqtt/mqtt_target.hpp"

#include "text/console_text.hpp"
#include "text/utf8_sequence.hpp"

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Control characters (C0, DEL, C1) and malformed UTF-8 have no place in a host, a user name
// or an MQTT topic.
bool checkCharacters(const std::string& url, std::string& problem) {
    for (std::size_t at = 0; at < url.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(url, at);
        if (!sequence.wellFormed) {
            problem = "it is not valid UTF-8";
            return false;
        }
        // Tested on the decoded code point, not on bytes: the control U+0085 arrives as C2 85, and
        // the byte 85 is also part of ordinary letters.
        if (sequence.code < 0x20 || (sequence.code >= 0x7F && sequence.code <= 0x9F)) {
            problem = "it contains a control character";
            return false;
        }
        at += sequence.length;
    }
    return true;
}

bool parsePort(const std::string& text, int& port, std::string& problem) {
    // At most five characters keep value small enough for long while the digits are added up;
    // "70000" passes the loop and fails the range test after it.
    bool valid = !text.empty() && text.size() <= 5;
    long value = 0;
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        valid = text[i] >= '0' && text[i] <= '9';
        value = value * 10 + (text[i] - '0');
    }
    if (!valid || value < 1 || value > 65535) {
        problem = "the port '" + consoleEcho(text) + "' is not a number from 1 to 65535";
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
bool parseHostAndPort(const std::string& text, MqttTarget& target, std::string& problem) {
    std::string portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) {
            problem = "the IPv6 address has no closing ']'";
            return false;
        }
        // close is at least 1, as text[0] is '[', so the length cannot wrap; "[]:1883" gives an
        // empty host, which is refused below.
        target.host = text.substr(1, close - 1);
        const std::string after = text.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            problem = "'" + consoleEcho(after) + "' follows the IPv6 address";
            return false;
        }
        hasPort = !after.empty();
        if (hasPort) portText = after.substr(1);
    } else {
        const std::size_t colon = text.find(':');
        target.host = text.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = text.substr(colon + 1);
            // A second colon means an IPv6 address without brackets: "fe80::1" would be cut into
            // the host "fe80" and the port ":1".
            if (portText.find(':') != std::string::npos) {
                problem = "an IPv6 address must be written in brackets: [" + consoleEcho(text) + "]";
                return false;
            }
        }
    }
    if (target.host.empty()) {
        problem = "the URL has no host";
        return false;
    }
    // Without a port, target.port keeps the default the caller put there. "HOST:" does count as
    // having one, and parsePort refuses the empty text.
    return !hasPort || parsePort(portText, target.port, problem);
}

}  // namespace

std::string MqttTarget::hostAndPort() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool parsePublishUrl(const std::string& url, MqttTarget& target, std::string& problem) {
    // The broker list is appended to below, so a target used for a second URL would keep the first
    // one's brokers without this.
    target = MqttTarget{};
    if (!checkCharacters(url, problem)) return false;

    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        problem = "it does not begin with mqtt:// or mqtts://";
        return false;
    }
    const std::string scheme = lowerAscii(url.substr(0, schemeEnd));
    if (scheme != "mqtt" && scheme != "mqtts") {
        problem = "the scheme '" + url.substr(0, schemeEnd) + "' is neither mqtt:// nor mqtts://";
        return false;
    }
    target.tls = scheme == "mqtts";
    target.port = target.tls ? 8883 : 1883;

    const std::string rest = url.substr(schemeEnd + 3);
    const std::size_t slash = rest.find('/');
    // With no '/', slash is npos: all of rest becomes the authority, and the empty prefix is
    // refused further down.
    std::string authority = rest.substr(0, slash);
    std::string prefix = slash == std::string::npos ? "" : rest.substr(slash + 1);

    // The last '@' is the separator, so a user name may hold one itself: "a@b@host" gives the user
    // "a@b" and the host "host".
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        if (userInfo.find(':') != std::string::npos) {
            problem = std::string("a password must not be in the URL, where process lists show it: put it in ") +
                      passwordVariable + " or in a file named by --mqtt-password-file";
            return false;
        }
        if (userInfo.empty()) {
            problem = "the user name before '@' is empty";
            return false;
        }
        target.user = userInfo;
        authority = authority.substr(at + 1);
    }
    // A list of brokers to fail over to: the same user, TLS and prefix for each.
    for (std::size_t from = 0;;) {
        const std::size_t comma = authority.find(',', from);
        const std::string one = authority.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        MqttTarget parsed;
        parsed.port = target.port;
        if (!parseHostAndPort(one, parsed, problem)) return false;
        target.brokers.push_back({parsed.host, parsed.port});
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // The list has a front here: the loop's first pass either adds a broker or returns.
    target.host = target.brokers.front().host;
    target.port = target.brokers.front().port;

    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    if (prefix.empty()) {
        problem = "the URL has no topic prefix after the host (mqtt://HOST/PREFIX)";
        return false;
    }
    if (prefix.find_first_of("+#") != std::string::npos) {
        problem = "the topic prefix '" + consoleEcho(prefix) + "' holds an MQTT wildcard ('+' or '#')";
        return false;
    }
    // Brokers keep topics that begin with '$' for themselves and drop what clients publish there.
    if (prefix[0] == '$') {
        problem = "the topic prefix '" + consoleEcho(prefix) + "' begins with '$', which brokers keep for their own topics";
        return false;
    }
    target.prefix = prefix;
    return true;
}

// The URL as an error line may show it: a password typed into it is replaced by "***", so
// that the line does not carry it on into logs.
std::string urlWithoutPassword(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    // Without "://" the search starts at 0, so that in me:secret@host, which is refused for its
    // missing scheme, the password is masked too.
    const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t at = url.rfind('@');
    if (at == std::string::npos || at < authorityStart) return url;
    const std::size_t colon = url.find(':', authorityStart);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}
