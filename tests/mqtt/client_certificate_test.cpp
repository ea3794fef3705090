// Client certificates (--mqtt-cert, --mqtt-key): the checks at the start, and a Debian
// mosquitto broker with require_certificate on loopback that admits only the right one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "broker_fixture.hpp"
#include "publisher_fixture.hpp"

#if !defined(TQR350_OPENSSL)
#error "The build must name openssl"
#endif

namespace {

class ClientCertificateTest : public PublisherTest {
protected:
    bool openssl(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{TQR350_OPENSSL};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram(command, dir.file("openssl.log"));
    }

    bool makeCa(const std::string& name) {
        return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                        dir.file(name + ".key"), "-out", dir.file(name + ".crt"), "-days", "2", "-subj", "/CN=" + name});
    }

    // NAME.key and NAME.crt, signed by the CA ca; extension: the certificate's extensions.
    bool makeSigned(const std::string& name, const std::string& ca, const std::string& extension) {
        dir.write(name + ".ext", extension + "\n");
        return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                        dir.file(name + ".key"), "-out", dir.file(name + ".csr"), "-subj", "/CN=" + name}) &&
               openssl({"x509", "-req", "-in", dir.file(name + ".csr"), "-CA", dir.file(ca + ".crt"), "-CAkey",
                        dir.file(ca + ".key"), "-set_serial", "7", "-days", "2", "-extfile", dir.file(name + ".ext"),
                        "-out", dir.file(name + ".crt")}) &&
               chmod(dir.file(name + ".key").c_str(), 0600) == 0;
    }

    bool startWith(const std::string& publishUrl, const std::string& cert, const std::string& key, std::string& problem) {
        PublishOptions options;
        options.url = publishUrl;
        if (publishUrl.rfind("mqtts", 0) == 0) options.caFile = dir.file("ca.crt");
        options.certFile = cert.empty() ? "" : dir.file(cert);
        options.keyFile = key.empty() ? "" : dir.file(key);
        return startPublishing(publisher, options, problem);
    }

    // A broker that admits a client only with a certificate from ca.
    void startCertificateBroker() {
        ASSERT_TRUE(makeCa("ca") && makeCa("other-ca") && makeSigned("broker", "ca", "subjectAltName=IP:127.0.0.1") &&
                    makeSigned("bench1", "ca", "extendedKeyUsage=clientAuth") &&
                    makeSigned("stranger", "other-ca", "extendedKeyUsage=clientAuth"));
        broker = std::make_unique<TestBroker>(dir, anonymous + "require_certificate true\ncafile " + dir.file("ca.crt") +
                                                       "\ncertfile " + dir.file("broker.crt") + "\nkeyfile " +
                                                       dir.file("broker.key") + "\n");
        ASSERT_TRUE(broker->start());
    }

    std::unique_ptr<TestBroker> broker;
};

TEST_F(ClientCertificateTest, TheRightCertificateIsAdmitted) {
    ASSERT_NO_FATAL_FAILURE(startCertificateBroker());
    TestSubscriber subscriber(broker->port(), readingsTopic, {"", true, dir.file("ca.crt")},
                              {dir.file("bench1.crt"), dir.file("bench1.key")});
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    std::string problem;
    ASSERT_TRUE(startWith(url(broker->port(), "mqtts"), "bench1.crt", "bench1.key", problem)) << problem;
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker->port()))) << testing::PrintToString(lines.snapshot());
    publishRun(0, 3);
    std::vector<std::string> got;
    for (const Received& message : subscriber.waitForMessages(readingsTopic, 3)) got.push_back(message.payload);
    expectSameRun(got, expectedRun(0, 3));
    publisher.stop();
    EXPECT_EQ(lines.snapshot(), std::vector<std::string>{connectedLine(broker->port())});
}

// A certificate the broker's CA did not sign, or none: the broker ends the handshake, and
// the line says so.
class RefusedCertificateTest : public ClientCertificateTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedCertificateTest, GivesALine) {
    const std::string name = GetParam();
    ASSERT_NO_FATAL_FAILURE(startCertificateBroker());
    std::string problem;
    ASSERT_TRUE(startWith(url(broker->port(), "mqtts"), name.empty() ? "" : name + ".crt", name.empty() ? "" : name + ".key",
                          problem))
        << problem;
    ASSERT_TRUE(waitForLineWith(lines, "; retrying")) << testing::PrintToString(lines.snapshot());
    publisher.stop();
    const std::vector<std::string> said = lines.snapshot();
    ASSERT_FALSE(said.empty());
    // The broker's TLS alert names the reason; when the broker's close resets the connection
    // first, the alert is lost and the line says what a refused certificate looks like.
    const std::string at = "MQTT: " + brokerAt(broker->port());
    const std::string named = name.empty() ? " wants a client certificate (--mqtt-cert)"
                                           : " refused the client certificate: its CA is unknown to the broker";
    const std::string lost = " ended the connection before admitting the logger (as a broker does for a client "
                             "certificate it does not accept)";
    EXPECT_TRUE(said.front() == at + named + "; retrying" || said.front() == at + lost + "; retrying") << said.front();
}

INSTANTIATE_TEST_SUITE_P(Certificates, RefusedCertificateTest, testing::Values("stranger", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string("FromAnotherCa") : std::string("None");
                         });

struct KeyFault {
    const char* name;
    const char* url;
    const char* cert;  // in the test's folder; "" for none
    const char* key;
    unsigned mode;     // the key file's mode
    const char* problem;  // "%s" stands for the key's path, "%c" for the certificate's; a final
                          // "(OpenSSL: " is followed by OpenSSL's reason
};

std::ostream& operator<<(std::ostream& out, const KeyFault& c) { return out << c.name; }

class KeyFaultTest : public ClientCertificateTest, public testing::WithParamInterface<KeyFault> {};

// Each refusal at the start is one line, before any connection.
TEST_P(KeyFaultTest, IsRefusedAtTheStart) {
    const KeyFault& c = GetParam();
    ASSERT_TRUE(makeCa("ca") && makeSigned("bench1", "ca", "extendedKeyUsage=clientAuth"));
    dir.write("encrypted.key", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIB\n-----END ENCRYPTED PRIVATE KEY-----\n");
    dir.write("garbage.key", "not a key\n");
    dir.write("damaged.key", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
    dir.write("damaged.crt", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    std::filesystem::create_directory(dir.file("folder"));
    for (const char* key : {"bench1.key", "ca.key", "encrypted.key", "garbage.key", "damaged.key"})
        ASSERT_EQ(chmod(dir.file(key).c_str(), c.mode), 0);
    std::string problem;
    EXPECT_FALSE(startWith(c.url, c.cert, c.key, problem));
    std::string expected = c.problem;
    for (const auto& [mark, path] : {std::pair{"%s", dir.file(c.key)}, std::pair{"%c", dir.file(c.cert)}})
        for (std::size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, 2, path);
    const std::string openSsl = "(OpenSSL: ";
    const bool reasonFollows = expected.size() > openSsl.size() &&
                               expected.compare(expected.size() - openSsl.size(), openSsl.size(), openSsl) == 0;
    if (reasonFollows) {
        EXPECT_EQ(problem.rfind(expected, 0), 0u) << problem;
        EXPECT_EQ(problem.back(), ')') << problem;
        EXPECT_GT(problem.size(), expected.size() + 1) << problem;
    } else {
        EXPECT_EQ(problem, expected);
    }
    EXPECT_FALSE(publisher.isPublishing());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFaultTest,
    testing::Values(
        KeyFault{"ReadableByOthers", "mqtts://127.0.0.1/lab", "bench1.crt", "bench1.key", 0644,
                 "Cannot use the key %s: it is readable by others (mode 0644); chmod 600 %s"},
        KeyFault{"ReadableByItsGroup", "mqtts://127.0.0.1/lab", "bench1.crt", "bench1.key", 0640,
                 "Cannot use the key %s: it is readable by its group (mode 0640); chmod 600 %s"},
        KeyFault{"WritableByItsGroup", "mqtts://127.0.0.1/lab", "bench1.crt", "bench1.key", 0620,
                 "Cannot use the key %s: it is open to its group or others (mode 0620); chmod 600 %s"},
        KeyFault{"Encrypted", "mqtts://127.0.0.1/lab", "bench1.crt", "encrypted.key", 0600,
                 "Cannot use the key %s: it is encrypted with a passphrase, which the logger cannot ask for"},
        KeyFault{"NoKeyInIt", "mqtts://127.0.0.1/lab", "bench1.crt", "garbage.key", 0600,
                 "Cannot use the key %s: it holds no PEM private key"},
        KeyFault{"Missing", "mqtts://127.0.0.1/lab", "bench1.crt", "missing.key", 0600,
                 "Cannot use the key %s: No such file or directory"},
        KeyFault{"AFolder", "mqtts://127.0.0.1/lab", "bench1.crt", "folder", 0600, "Cannot use the key %s: it is a folder"},
        KeyFault{"KeyAsCertificate", "mqtts://127.0.0.1/lab", "bench1.key", "bench1.key", 0600,
                 "Cannot use the certificate file %s: it holds no PEM certificate"},
        // The handshake would refuse these at every connect, for ever.
        KeyFault{"AnotherCertificatesKey", "mqtts://127.0.0.1/lab", "bench1.crt", "ca.key", 0600,
                 "Cannot use the key %s: it does not match the certificate %c (it is another certificate's key)"},
        KeyFault{"DamagedKey", "mqtts://127.0.0.1/lab", "bench1.crt", "damaged.key", 0600,
                 "Cannot use the key %s: its PEM private key is damaged (OpenSSL: "},
        KeyFault{"DamagedCertificate", "mqtts://127.0.0.1/lab", "damaged.crt", "bench1.key", 0600,
                 "Cannot use the certificate file %c: its PEM certificate is damaged (OpenSSL: "},
        KeyFault{"KeyAlone", "mqtts://127.0.0.1/lab", "", "bench1.key", 0600, "--mqtt-cert and --mqtt-key go together"},
        KeyFault{"PlainMqtt", "mqtt://127.0.0.1/lab", "bench1.crt", "bench1.key", 0600,
                 "--mqtt-cert and --mqtt-key are for mqtts:// URLs only"}));

// A key its owner cannot read (mode 0400 of another owner, or 0000) is refused with the
// system's reason; root reads every file, so the case needs another user.
TEST_F(ClientCertificateTest, AnUnreadableKeyIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_TRUE(makeCa("ca") && makeSigned("bench1", "ca", "extendedKeyUsage=clientAuth"));
    ASSERT_EQ(chmod(dir.file("bench1.key").c_str(), 0000), 0);
    std::string problem;
    EXPECT_FALSE(startWith("mqtts://127.0.0.1/lab", "bench1.crt", "bench1.key", problem));
    EXPECT_EQ(problem, "Cannot use the key " + dir.file("bench1.key") + ": Permission denied");
}

}  // namespace
