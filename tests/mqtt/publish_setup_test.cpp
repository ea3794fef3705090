#include "mqtt/publish_setup.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "broker_fixture.hpp"

namespace {

struct AcceptedUrl {
    const char* url;
    bool tls;
    const char* host;
    int port;
    const char* user;
    const char* prefix;
    const char* hostAndPort;
};

std::ostream& operator<<(std::ostream& out, const AcceptedUrl& c) { return out << c.url; }

class AcceptedUrlTest : public testing::TestWithParam<AcceptedUrl> {};

TEST_P(AcceptedUrlTest, GivesTheBrokerAndTopics) {
    const AcceptedUrl& c = GetParam();
    MqttTarget target;
    std::string problem;
    ASSERT_TRUE(parsePublishUrl(c.url, target, problem)) << problem;
    EXPECT_EQ(target.tls, c.tls);
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.port, c.port);
    EXPECT_EQ(target.user, c.user);
    EXPECT_EQ(target.prefix, c.prefix);
    EXPECT_EQ(target.hostAndPort(), c.hostAndPort);
    EXPECT_EQ(target.readingsTopic(), std::string(c.prefix) + "/readings");
    EXPECT_EQ(target.statusTopic(), std::string(c.prefix) + "/status");
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AcceptedUrlTest,
    testing::Values(
        AcceptedUrl{"mqtt://broker/lab/bench1", false, "broker", 1883, "", "lab/bench1", "broker:1883"},
        AcceptedUrl{"mqtts://broker.lan/lab", true, "broker.lan", 8883, "", "lab", "broker.lan:8883"},
        AcceptedUrl{"MQTT://alice@10.0.0.5:1884/lab/bench1/", false, "10.0.0.5", 1884, "alice", "lab/bench1",
                    "10.0.0.5:1884"},
        AcceptedUrl{"mqtts://bob@broker:65535/a", true, "broker", 65535, "bob", "a", "broker:65535"},
        AcceptedUrl{"mqtt://[::1]:1999/p", false, "::1", 1999, "", "p", "[::1]:1999"},
        AcceptedUrl{"mqtts://[fe80::1]/x/y", true, "fe80::1", 8883, "", "x/y", "[fe80::1]:8883"},
        AcceptedUrl{"mqtt://h/Labor \xC3\xBC/bench 1", false, "h", 1883, "", "Labor \xC3\xBC/bench 1", "h:1883"}));

TEST(BrokerList, NamesEveryBrokerInOrderWithTheSchemesPort) {
    MqttTarget target;
    std::string problem;
    ASSERT_TRUE(parsePublishUrl("mqtts://alice@a.lan,[::1]:9001,c/site", target, problem)) << problem;
    ASSERT_EQ(target.brokers.size(), 3u);
    EXPECT_EQ(target.brokers[0].host, "a.lan");
    EXPECT_EQ(target.brokers[0].port, 8883);
    EXPECT_EQ(target.brokers[1].host, "::1");
    EXPECT_EQ(target.brokers[1].port, 9001);
    EXPECT_EQ(target.brokers[2].port, 8883);
    EXPECT_EQ(target.hostAndPort(), "a.lan:8883");  // the first is tried first
    EXPECT_EQ(target.user, "alice");
}

struct RefusedUrl {
    const char* name;
    std::string url;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const RefusedUrl& c) { return out << c.name; }

class RefusedUrlTest : public testing::TestWithParam<RefusedUrl> {};

TEST_P(RefusedUrlTest, SaysWhy) {
    MqttTarget target;
    std::string problem;
    EXPECT_FALSE(parsePublishUrl(GetParam().url, target, problem));
    EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedUrlTest,
    testing::Values(
        RefusedUrl{"OtherScheme", "http://broker/lab", "'http' is neither mqtt:// nor mqtts://"},
        RefusedUrl{"WebSocketScheme", "ws://broker/lab", "neither mqtt:// nor mqtts://"},
        RefusedUrl{"NoScheme", "broker:1883/lab", "does not begin with mqtt:// or mqtts://"},
        RefusedUrl{"Empty", "", "does not begin with mqtt://"},
        RefusedUrl{"NoHost", "mqtt:///lab", "no host"},
        RefusedUrl{"OnlyPort", "mqtt://:1883/lab", "no host"},
        RefusedUrl{"EmptyBrokerInList", "mqtt://a,,b/lab", "no host"},
        RefusedUrl{"BadPortInList", "mqtt://a:1883,b:0/lab", "the port '0'"},
        RefusedUrl{"OnlyUser", "mqtt://alice@/lab", "no host"},
        RefusedUrl{"NoPrefix", "mqtt://broker", "no topic prefix"},
        RefusedUrl{"SlashPrefix", "mqtt://broker/", "no topic prefix"},
        RefusedUrl{"SlashesPrefix", "mqtts://broker:8883//", "no topic prefix"},
        RefusedUrl{"PortZero", "mqtt://broker:0/lab", "port '0' is not a number from 1 to 65535"},
        RefusedUrl{"PortTooLarge", "mqtt://broker:65536/lab", "port '65536'"},
        RefusedUrl{"PortHuge", "mqtt://broker:99999999999999999999/lab", "not a number from 1 to 65535"},
        RefusedUrl{"PortWord", "mqtt://broker:mqtt/lab", "port 'mqtt'"},
        RefusedUrl{"PortNegative", "mqtt://broker:-1/lab", "port '-1'"},
        RefusedUrl{"PortEmpty", "mqtt://broker:/lab", "port ''"},
        RefusedUrl{"Password", "mqtt://alice:s3cret@broker/lab", "TQR350_MQTT_PASSWORD or in a file named by --mqtt-password-file"},
        RefusedUrl{"PasswordOnly", "mqtt://:s3cret@broker/lab", "a password must not be in the URL"},
        RefusedUrl{"EmptyUser", "mqtt://@broker/lab", "user name before '@' is empty"},
        RefusedUrl{"PlusWildcard", "mqtt://broker/lab/+/x", "wildcard"},
        RefusedUrl{"HashWildcard", "mqtt://broker/lab/#", "wildcard"},
        // Brokers drop what a client publishes to a '$' topic, without a word.
        RefusedUrl{"BrokerOwnTopic", "mqtt://broker/$SYS/x", "the topic prefix '$SYS/x' begins with '$'"},
        RefusedUrl{"DollarOnly", "mqtts://broker/$", "begins with '$'"},
        RefusedUrl{"ControlByte", "mqtt://broker/lab\x01", "control character"},
        RefusedUrl{"NulByte", std::string("mqtt://broker/la\0b", 18), "control character"},
        RefusedUrl{"LineFeedInHost", "mqtt://bro\nker/lab", "control character"},
        RefusedUrl{"Delete", "mqtt://broker/lab\x7F", "control character"},
        RefusedUrl{"C1Control", "mqtt://broker/lab\xC2\x85", "control character"},
        RefusedUrl{"NotUtf8", "mqtt://broker/lab\xFF", "not valid UTF-8"},
        RefusedUrl{"OpenBracket", "mqtt://[::1/lab", "no closing ']'"},
        RefusedUrl{"AfterBracket", "mqtt://[::1]x/lab", "'x' follows the IPv6 address"},
        RefusedUrl{"BareIpv6", "mqtt://::1/lab", "IPv6 address must be written in brackets"}));

TEST(RefusedUrl, NeverRepeatsThePassword) {
    MqttTarget target;
    std::string problem;
    EXPECT_FALSE(parsePublishUrl("mqtt://alice:s3cret@broker/lab", target, problem));
    EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    // Nor does the error line that names the refused URL.
    for (const char* url : {"mqtt://alice:s3cret@broker/lab", "mqtts://alice:s3cret@[::1]:8883/lab",
                            "mqtt://:s3cret@broker/lab"}) {
        PublishOptions options;
        options.url = url;
        PublishSetup setup;
        EXPECT_FALSE(preparePublishing(options, nullptr, setup, problem));
        EXPECT_EQ(problem.find("s3"), std::string::npos) << problem;
        EXPECT_NE(problem.find("***@"), std::string::npos) << problem;
    }
}

// Setup: the password's sources and the files named on the command line.
class PublishSetupTest : public testing::Test {
protected:
    PublishOptions options(const std::string& url, const std::string& passwordFile = "", const std::string& ca = "") {
        PublishOptions given;
        given.url = url;
        given.passwordFile = passwordFile.empty() ? "" : dir.file(passwordFile);
        given.caFile = ca.empty() ? "" : dir.file(ca);
        return given;
    }

    TempDir dir;
    PublishSetup setup;
    std::string problem;
};

TEST_F(PublishSetupTest, PasswordIsTheFileFirstLineWithoutItsLineEnd) {
    dir.write("password", "s3cret \r\nsecond line\n");
    ASSERT_TRUE(preparePublishing(options("mqtt://alice@broker/lab", "password"), "from-env", setup, problem)) << problem;
    ASSERT_TRUE(setup.password.has_value());
    EXPECT_EQ(*setup.password, "s3cret ");  // the file wins over the environment
    EXPECT_EQ(setup.target.user, "alice");
}

TEST_F(PublishSetupTest, PasswordComesFromTheEnvironmentOnlyWithAUser) {
    ASSERT_TRUE(preparePublishing(options("mqtt://alice@broker/lab"), "from-env", setup, problem)) << problem;
    EXPECT_EQ(setup.password.value_or("none"), "from-env");
    EXPECT_EQ(setup.notice, "");

    // Without a user it is left out, and a notice says so.
    ASSERT_TRUE(preparePublishing(options("mqtt://broker/lab"), "from-env", setup, problem)) << problem;
    EXPECT_FALSE(setup.password.has_value());
    EXPECT_EQ(setup.notice, "MQTT: TQR350_MQTT_PASSWORD is not used: the URL names no user (mqtt://USER@HOST/PREFIX)");
    ASSERT_TRUE(preparePublishing(options("mqtt://broker/lab"), "", setup, problem)) << problem;
    EXPECT_EQ(setup.notice, "");
    ASSERT_TRUE(preparePublishing(options("mqtt://alice@broker/lab"), nullptr, setup, problem)) << problem;
    EXPECT_FALSE(setup.password.has_value());
}

TEST_F(PublishSetupTest, TakesAReadablePemCaFileForMqtts) {
    ASSERT_TRUE(runProgram({TQR350_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-keyout", dir.file("ca.key"), "-out", dir.file("ca.pem"), "-days", "2", "-subj",
                            "/CN=ca"},
                           dir.file("openssl.log")));
    ASSERT_TRUE(preparePublishing(options("mqtts://broker/lab", "", "ca.pem"), nullptr, setup, problem)) << problem;
    EXPECT_EQ(setup.caFile, dir.file("ca.pem"));
    EXPECT_EQ(setup.queueLimit, 10000u);
}

struct SetupFault {
    const char* name;
    const char* url;
    const char* passwordFile;  // in the test's folder; "" for none
    const char* caFile;        // in the test's folder; "" for none
    const char* problem;       // the start of the problem; the folder's path follows "FILE "
};

std::ostream& operator<<(std::ostream& out, const SetupFault& c) { return out << c.name; }

class SetupFaultTest : public PublishSetupTest, public testing::WithParamInterface<SetupFault> {};

TEST_P(SetupFaultTest, GivesOneLine) {
    dir.write("empty", "");
    dir.write("blank-first-line", "\r\nsecond\n");
    dir.write("not-pem", "just text\n");
    dir.write("long-line", std::string(4097, 'p') + "\n");
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const SetupFault& c = GetParam();
    EXPECT_FALSE(preparePublishing(options(c.url, c.passwordFile, c.caFile), "from-env", setup, problem));
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    EXPECT_EQ(problem.find("from-env"), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SetupFaultTest,
    testing::Values(
        SetupFault{"BadUrl", "mqtt://broker", "", "", "Cannot publish to mqtt://broker: the URL has no topic prefix"},
        SetupFault{"ControlInUrl", "mqtt://broker/lab\x1B[2J", "", "", "Cannot publish to mqtt://broker/lab\\x1B[2J: "},
        SetupFault{"MissingPasswordFile", "mqtt://alice@broker/lab", "missing", "", "Cannot read the password file "},
        SetupFault{"PasswordFileIsAFolder", "mqtt://alice@broker/lab", "folder", "", "Cannot read the password file "},
        // Neither read for ever nor waited for.
        SetupFault{"PasswordFileIsAFifo", "mqtt://alice@broker/lab", "fifo", "", "Cannot read the password file "},
        SetupFault{"PasswordLineTooLong", "mqtt://alice@broker/lab", "long-line", "", "Cannot read the password file "},
        SetupFault{"CaIsAFifo", "mqtts://broker/lab", "", "fifo", "Cannot use the CA file "},
        SetupFault{"EmptyPasswordFile", "mqtt://alice@broker/lab", "empty", "", "The password file "},
        SetupFault{"BlankFirstLine", "mqtt://alice@broker/lab", "blank-first-line", "", "The password file "},
        SetupFault{"PasswordWithoutUser", "mqtt://broker/lab", "empty", "", "--mqtt-password-file needs a user name"},
        SetupFault{"CaForPlainMqtt", "mqtt://broker/lab", "", "not-pem", "--mqtt-ca is for mqtts:// URLs only"},
        SetupFault{"MissingCa", "mqtts://broker/lab", "", "missing", "Cannot use the CA file "},
        SetupFault{"CaIsAFolder", "mqtts://broker/lab", "", "folder", "Cannot use the CA file "},
        SetupFault{"CaNotPem", "mqtts://broker/lab", "", "not-pem", "Cannot use the CA file "}));

TEST_F(PublishSetupTest, PasswordFileMustBeARegularFileWithAShortFirstLine) {
    PublishOptions given = options("mqtt://alice@broker/lab");
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        given.passwordFile = device;
        EXPECT_FALSE(preparePublishing(given, nullptr, setup, problem));
        EXPECT_EQ(problem, "Cannot read the password file " + std::string(device) + ": it is not a regular file");
    }
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(preparePublishing(options("mqtt://alice@broker/lab", "fifo"), nullptr, setup, problem));
    EXPECT_EQ(problem, "Cannot read the password file " + dir.file("fifo") + ": it is not a regular file");
    EXPECT_FALSE(preparePublishing(options("mqtt://alice@broker/lab", "."), nullptr, setup, problem));
    EXPECT_EQ(problem, "Cannot read the password file " + dir.file(".") + ": it is a folder");

    // 4096 bytes are a password; one more is refused, and not shown.
    dir.write("longest", std::string(4096, 'p') + "\r\n");
    ASSERT_TRUE(preparePublishing(options("mqtt://alice@broker/lab", "longest"), nullptr, setup, problem)) << problem;
    EXPECT_EQ(setup.password.value_or("").size(), 4096u);
    dir.write("too-long", std::string(4097, 'p'));
    EXPECT_FALSE(preparePublishing(options("mqtt://alice@broker/lab", "too-long"), nullptr, setup, problem));
    EXPECT_EQ(problem, "Cannot read the password file " + dir.file("too-long") +
                           ": its first line is longer than 4096 bytes");
}

// An echo of what was typed is cut, however long it is, and never carries the password.
TEST_F(PublishSetupTest, EchoesAreCut) {
    const std::string prefix(70000, 'x');
    EXPECT_FALSE(preparePublishing(options("mqtt://broker/$" + prefix), nullptr, setup, problem));
    EXPECT_LT(problem.size(), 400u) << problem.size();
    EXPECT_EQ(problem.rfind("Cannot publish to mqtt://broker/$xxx", 0), 0u) << problem.substr(0, 100);
    EXPECT_NE(problem.find("xxx...: the topic prefix '$xxx"), std::string::npos) << problem.substr(0, 300);
    EXPECT_NE(problem.find("...' begins with '$'"), std::string::npos) << problem.substr(0, 300);

    EXPECT_FALSE(preparePublishing(options("mqtt://alice:s3cret@" + prefix + "/lab"), nullptr, setup, problem));
    EXPECT_LT(problem.size(), 400u);
    EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;

    EXPECT_FALSE(preparePublishing(options("mqtt://alice@broker/lab", prefix), nullptr, setup, problem));
    EXPECT_LT(problem.size(), 400u);
    EXPECT_NE(problem.find("xxx...: "), std::string::npos) << problem;
}

TEST_F(PublishSetupTest, FileProblemsNameTheFileAndTheReason) {
    EXPECT_FALSE(preparePublishing(options("mqtt://alice@broker/lab", "missing"), nullptr, setup, problem));
    EXPECT_EQ(problem, "Cannot read the password file " + dir.file("missing") + ": No such file or directory");
    dir.write("not-pem", "just text\n");
    EXPECT_FALSE(preparePublishing(options("mqtts://broker/lab", "", "not-pem"), nullptr, setup, problem));
    EXPECT_EQ(problem, "Cannot use the CA file " + dir.file("not-pem") + ": it holds no PEM certificate");
    // A damaged one would be refused by OpenSSL at every connect, for ever.
    dir.write("damaged", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    EXPECT_FALSE(preparePublishing(options("mqtts://broker/lab", "", "damaged"), nullptr, setup, problem));
    const std::string damaged = "Cannot use the CA file " + dir.file("damaged") + ": a PEM certificate in it is damaged";
    EXPECT_EQ(problem.rfind(damaged, 0), 0u) << problem;
}

}  // namespace
