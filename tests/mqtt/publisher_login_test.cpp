// The publisher's TLS and login against Debian's mosquitto broker on loopback: the broker's
// certificate and name, user and password, and what each refusal says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "broker_fixture.hpp"
#include "publisher_fixture.hpp"

#if !defined(TQR350_OPENSSL) || !defined(TQR350_MOSQUITTO_PASSWD)
#error "The build must name openssl and mosquitto_passwd"
#endif

namespace {

// TLS: certificates made for the test by openssl.
struct TlsCase {
    const char* name;
    const char* brokerName;   // the subject alternative name of the broker's certificate
    const char* caOption;     // --mqtt-ca; "" for the system's CA store
    const char* systemStore;  // the CA file that stands for the system's store (SSL_CERT_FILE)
    const char* days;         // the broker's certificate's validity; "-1": it has expired
    const char* line;         // what the publisher says: "connected", or after "cannot connect to the broker at H:P: "
};

// gtest prints a parameter through this operator. The suite below has no name generator, so its
// tests are numbered, and this text ties a failure to its case.
std::ostream& operator<<(std::ostream& out, const TlsCase& c) { return out << c.name; }

class TlsTest : public PublisherTest, public testing::WithParamInterface<TlsCase> {
protected:
    // Points SSL_CERT_FILE at one CA file while the object lives. The variable belongs to the
    // whole process, so the destructor takes it away even when an ASSERT leaves the test early. It
    // unsets the variable and does not bring back an earlier value.
    struct SystemStore {
        explicit SystemStore(const std::string& caFile) { setenv("SSL_CERT_FILE", caFile.c_str(), 1); }
        ~SystemStore() { unsetenv("SSL_CERT_FILE"); }
    };

    // Leaves name.key and a self-signed name.crt in the test's folder. With -nodes the key has no
    // passphrase, so openssl has nothing to ask for.
    bool makeCa(const std::string& name) {
        return runProgram({TQR350_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", dir.file(name + ".key"), "-out", dir.file(name + ".crt"), "-days", "2",
                           "-subj", "/CN=" + name},
                          dir.file("openssl.log"));
    }

    // Two steps, the second only if the first succeeds: a key with its signing request, then the
    // certificate signed with ca.key, so makeCa("ca") must have run before. The alternative name
    // reaches the certificate through the extension file of the signing step. A days value of "-1"
    // puts the end of validity in the past.
    bool makeBrokerCertificate(const std::string& subjectAltName, const std::string& days) {
        dir.write("broker.ext", "subjectAltName=" + subjectAltName + "\n");
        return runProgram({TQR350_OPENSSL, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", dir.file("broker.key"), "-out", dir.file("broker.csr"), "-subj", "/CN=tqr350 broker"},
                          dir.file("openssl.log")) &&
               runProgram({TQR350_OPENSSL, "x509", "-req", "-in", dir.file("broker.csr"), "-CA", dir.file("ca.crt"),
                           "-CAkey", dir.file("ca.key"), "-set_serial", "2", "-days", days, "-extfile",
                           dir.file("broker.ext"), "-out", dir.file("broker.crt")},
                          dir.file("openssl.log"));
    }
};

TEST_P(TlsTest, ChecksTheBrokersCertificateAndName) {
    const TlsCase& c = GetParam();
    // "ca" signs the broker's certificate whatever the case; "other-ca" signs nothing and serves
    // as the CA that does not match.
    ASSERT_TRUE(makeCa("ca") && makeCa("other-ca") && makeBrokerCertificate(c.brokerName, c.days));
    TestBroker broker(dir, anonymous + "cafile " + dir.file("ca.crt") + "\ncertfile " + dir.file("broker.crt") +
                               "\nkeyfile " + dir.file("broker.key") + "\n");
    ASSERT_TRUE(broker.start());
    // OpenSSL's default places give way to SSL_CERT_FILE: a system store of the test's own.
    const SystemStore store(dir.file(c.systemStore));
    ASSERT_TRUE(start(url(broker.port(), "mqtts"), *c.caOption ? dir.file(c.caOption) : ""));
    const std::string line = std::string(c.line) == "connected"
                                 ? connectedLine(broker.port())
                                 : "MQTT: cannot connect to " + brokerAt(broker.port()) + ": " + c.line + "; retrying";
    ASSERT_TRUE(waitForLineWith(lines, line)) << testing::PrintToString(lines.snapshot());
    EXPECT_EQ(lines.snapshot().size(), 1u);
    // Where the publisher connects, a second client checks that its status reached the broker.
    // That client is given ca.crt whatever the case's own CA option, as this CA signed the
    // broker's certificate.
    if (line == connectedLine(broker.port())) {
        TestSubscriber status(broker.port(), statusTopic, {"", true, dir.file("ca.crt")});
        EXPECT_TRUE(status.waitForPayload(statusTopic, "online"));
    }
    publisher.stop();  // before the store's variable goes
}

// TrustedCa and OtherCa swap the same two CAs between the option and the system's store. OtherCa
// must fail although the store holds the right CA, so a CA file named by the option replaces the
// store and does not add to it. The two SystemStore cases name no CA file, and the store alone
// decides.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTest,
    testing::Values(TlsCase{"TrustedCa", "IP:127.0.0.1", "ca.crt", "other-ca.crt", "2", "connected"},
                    TlsCase{"OtherCa", "IP:127.0.0.1", "other-ca.crt", "ca.crt", "2",
                            "TLS failed: certificate verify failed: self-signed certificate in certificate chain"},
                    TlsCase{"OtherName", "DNS:elsewhere.invalid", "ca.crt", "ca.crt", "2",
                            "TLS failed: host name verification failed"},
                    TlsCase{"Expired", "IP:127.0.0.1", "ca.crt", "ca.crt", "-1",
                            "TLS failed: certificate verify failed: certificate has expired"},
                    TlsCase{"SystemStore", "IP:127.0.0.1", "", "ca.crt", "2", "connected"},
                    TlsCase{"SystemStoreWithoutTheCa", "IP:127.0.0.1", "", "other-ca.crt", "2",
                            "TLS failed: certificate verify failed: self-signed certificate in certificate chain"}));

struct PasswordCase {
    const char* name;
    const char* file;  // the password file's contents
    const char* line;  // "connected", or after "the broker at H:P "
};

std::ostream& operator<<(std::ostream& out, const PasswordCase& c) { return out << c.name; }

class PasswordTest : public PublisherTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, UserAndPasswordFile) {
    const PasswordCase& c = GetParam();
    // With -c the broker's file is created, and -b takes the password from the command line
    // instead of a prompt. The file "password" written next is the publisher's own, in plain text.
    ASSERT_TRUE(runProgram({TQR350_MOSQUITTO_PASSWD, "-c", "-b", dir.file("broker-passwords"), "alice", "s3cret"},
                           dir.file("passwd.log")));
    dir.write("password", c.file);
    TestBroker broker(dir, "allow_anonymous false\npassword_file " + dir.file("broker-passwords") + "\n");
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(start("mqtt://alice@127.0.0.1:" + std::to_string(broker.port()) + "/lab/bench1", "", dir.file("password")));
    const std::string line = std::string(c.line) == "connected" ? connectedLine(broker.port())
                                                                 : "MQTT: " + brokerAt(broker.port()) + " " + c.line;
    ASSERT_TRUE(waitForLineWith(lines, line)) << testing::PrintToString(lines.snapshot());
    // A reading and a stop follow a refused login too, so the search below also covers what the
    // publisher says at its end.
    publisher.publish(valuesOf(0), timeOf(0));
    publisher.stop();
    for (const std::string& said : lines.snapshot()) {
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
        EXPECT_EQ(said.find("wrong"), std::string::npos) << said;
    }
}

// The broker knows "s3cret" without a line end, so Right connects only if the publisher strips the
// whole "\r\n" from the file's text.
INSTANTIATE_TEST_SUITE_P(
    Files, PasswordTest,
    testing::Values(PasswordCase{"Right", "s3cret\r\n", "connected"},
                    PasswordCase{"Wrong", "wrong\n", "refused the connection: not authorised; retrying"}));

// A refused login is no broker away: the line at the end says what happened.
TEST_F(PublisherTest, RefusedLoginIsSaidAtTheEnd) {
    TestBroker broker(dir, "allow_anonymous false\n");
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(start(url(broker.port())));
    // Publishing waits for the refusal, so that both readings are made when the reason for not
    // delivering them is already known.
    ASSERT_TRUE(waitForLineWith(lines, "refused"));
    publishRun(0, 2);
    publisher.stop();
    // The whole list is compared: a further refusal while retrying must not add a line, and the
    // final count of 2 matches publishRun(0, 2).
    EXPECT_EQ(lines.snapshot(),
              (std::vector<std::string>{"MQTT: " + brokerAt(broker.port()) + " refused the connection: not authorised; retrying",
                                        "MQTT: 2 readings were not delivered: no connection (the broker refused the "
                                        "connection: not authorised)"}));
}

// TQR350_MQTT_PASSWORD without a user in the URL: said once at the start, and publishing goes on.
TEST_F(PublisherTest, PasswordFromTheEnvironmentWithoutAUserIsSaidToBeUnused) {
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    // The variable is set around start alone. The result is kept and asserted after unsetenv,
    // because an ASSERT in between would return and leave the password in the environment of later
    // tests.
    setenv(passwordVariable, "s3cret", 1);
    const bool started = start(url(broker.port()));
    unsetenv(passwordVariable);
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));
    publisher.stop();
    EXPECT_EQ(lines.snapshot(),
              (std::vector<std::string>{"MQTT: TQR350_MQTT_PASSWORD is not used: the URL names no user "
                                        "(mqtt://USER@HOST/PREFIX)",
                                        connectedLine(broker.port())}));
}

}  // namespace
