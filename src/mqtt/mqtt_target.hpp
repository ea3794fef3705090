// The broker and topics an MQTT URL names (--publish, --subscribe), and what the publisher
// sends about the instrument: parsed apart from the options that need files and passwords.
#pragma once

#include <string>
#include <vector>

// The environment variable that may hold the broker's password (a URL must not).
inline constexpr const char* passwordVariable = "TQR350_MQTT_PASSWORD";

// One broker of a URL's list.
struct BrokerAddress {
    std::string host;
    int port = 1883;
};

// The broker and topics of a publish URL.
struct MqttTarget {
    bool tls = false;    // mqtts://
    std::string host;    // a name or an address; an IPv6 address without its brackets
    int port = 1883;     // 1883 for mqtt://, 8883 for mqtts:// unless the URL names one
    // Every broker the URL names, in its order (HOST1[:PORT],HOST2[:PORT],...); host and
    // port are the one in use, the first at the start.
    std::vector<BrokerAddress> brokers;
    std::string user;    // empty: none
    std::string prefix;  // the topic prefix: never empty, no trailing '/', no '+' or '#'

    std::string readingsTopic() const { return prefix + "/readings"; }
    std::string statusTopic() const { return prefix + "/status"; }
    std::string alarmsTopic() const { return prefix + "/alarms"; }
    // "host:1883", or "[::1]:1883" for an IPv6 address.
    std::string hostAndPort() const;
};

// Reads mqtt://[USER@]HOST[:PORT][,HOST[:PORT]...]/PREFIX or mqtts://[USER@]HOST[:PORT]/PREFIX (the scheme in
// any case; HOST may be an IPv6 address in brackets). Returns false with the reason in
// problem when the URL has another scheme, no host, a port that is not 1 to 65535, a
// password (USER:PASSWORD@), no prefix, '+' or '#' in the prefix, a prefix that begins with
// '$', control characters or bytes
// that are not UTF-8. The text is taken as it is: no %-decoding.
bool parsePublishUrl(const std::string& url, MqttTarget& target, std::string& problem);

// The instrument as Home Assistant knows it: the USB adapter's serial number when the
// system gives one (it follows the cable to any port name), else the port's name.
struct InstrumentIdentity {
    std::string portName;
    std::string adapterSerial;  // empty: none
};

// A message the publisher sends, retained, at every connect, before "online".
struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The URL as an error line may show it: a password typed into it is replaced by "***".
std::string urlWithoutPassword(const std::string& url);
