// The publisher against Debian's mosquitto broker on loopback.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "broker_fixture.hpp"
#include "local_time_text.hpp"
#include "reading_json.hpp"
#include "reading_publisher.hpp"

#if !defined(TQR350_PUBLISH_HELPER) || !defined(TQR350_OPENSSL) || !defined(TQR350_MOSQUITTO_PASSWD)
#error "The build must name the helper, openssl and mosquitto_passwd"
#endif

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the helper
// runs with the test's own environment.
extern char** environ;

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// A fixed instant with a millisecond part, so that a payload whose time loses its fraction is
// noticed.
const system_clock::time_point readAt{milliseconds(1797325445123)};  // 2026-12-15, .123 s
// Both topics extend the path that url() puts after the port; change them together.
const std::string readingsTopic = "lab/bench1/readings";
const std::string statusTopic = "lab/bench1/status";
// Ends in a newline because tests append further broker settings to it.
const std::string anonymous = "allow_anonymous true\n";

// A queue limit of 0 means no limit to mosquitto. The broker has to hold about 10,000 readings for
// a subscriber that is away, and a bound there would lose some and look like a fault of the
// publisher.
std::string persistentIn(const TempDir& dir) {
    // Sessions and their queued messages outlive a restart of the broker.
    return "persistence true\npersistence_location " + dir.path() + "/\nmax_queued_messages 0\n";
}

// The i-th reading of a run: C4 counts, so that each one is told apart.
std::vector<std::int32_t> valuesOf(int i) { return {i % 100, -i % 7, 1, i}; }
// Readings lie 17 ms apart, so no two payloads of a run are alike and repeats can be told from new
// ones. Reading 10 is 10, -3, 1, 10 at 170 ms after readAt.
system_clock::time_point timeOf(int i) { return readAt + milliseconds(17 * i); }

class PublisherTest : public testing::Test {
protected:
    std::string url(int port, const char* scheme = "mqtt") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/lab/bench1";
    }

    // Reports the problem text here and also returns the result, so that the caller's ASSERT_TRUE
    // can end the test; a fatal assertion in a helper would leave only the helper.
    bool start(const std::string& publishUrl, const std::string& caFile = "", const std::string& passwordFile = "") {
        PublishOptions options;
        options.url = publishUrl;
        options.caFile = caFile;
        options.passwordFile = passwordFile;
        std::string problem;
        const bool started = startPublishing(publisher, options, problem);
        EXPECT_TRUE(started) << problem;
        return started;
    }

    // The publisher's exact wording. Tests both wait for this line and compare whole logs with it.
    std::string connectedLine(int port) const { return "MQTT: connected to 127.0.0.1:" + std::to_string(port); }

    // The range is half open: from is published, to is not. Consecutive runs can therefore share a
    // bound, as 3 to 503 and 503 to 508 do.
    void publishRun(int from, int to) {
        for (int i = from; i < to; ++i) publisher.publish(valuesOf(i), timeOf(i));
    }

    // The payloads of a run, as they must arrive.
    static std::vector<std::string> expectedRun(int from, int to) {
        // Built with readingJson itself, so the run tests prove delivery and order but not the
        // JSON's form. PublishesEachReadingAsJsonAndItsStatus checks that against written-out
        // text.
        std::vector<std::string> payloads;
        for (int i = from; i < to; ++i) payloads.push_back(readingJson(valuesOf(i), timeOf(i)));
        return payloads;
    }

    static void expectSameRun(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
        // Sizes are compared first so that the loop can't index past the end of expected. The
        // first difference ends the check, which keeps a shifted run of 10,000 readings from
        // reporting thousands of failures.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "reading " << i;
    }

    TempDir dir;
    WaitQueue<std::string> lines;
    // Declared after lines, and so destroyed before it: the callback pushes into that queue, which
    // must outlive the publisher.
    ReadingPublisher publisher{[this](const std::string& line) { lines.push(line); }};
};

TEST_F(PublisherTest, PublishesEachReadingAsJsonAndItsStatus) {
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    TestSubscriber subscriber(broker.port(), readingsTopic);
    // Readings are not retained, so one published before the subscription is in place would never
    // reach this subscriber.
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));

    publisher.publish({53, 210, 115, -59}, readAt);
    // Three values instead of four are skipped without a word: the second message to arrive must
    // be the one published after this.
    publisher.publish({1, 2, 3}, readAt);  // not a reading the readout shows
    publisher.publish({150, 225, -50, 1000}, readAt + milliseconds(17));
    const std::vector<Received> readings = subscriber.waitForMessages(readingsTopic, 2);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].payload,
              "{\"time\":\"" + isoLocalTimeText(readAt) + "\",\"C1\":0.53,\"C2\":2.10,\"C3\":1.15,\"C4\":-0.59}");
    EXPECT_EQ(readings[1].payload, "{\"time\":\"" + isoLocalTimeText(readAt + milliseconds(17)) +
                                       "\",\"C1\":1.50,\"C2\":2.25,\"C3\":-0.50,\"C4\":10.00}");
    EXPECT_EQ(readings[0].qos, 1);
    EXPECT_FALSE(readings[0].retained);

    {
        // This subscriber comes after "online" was sent, so it can only get the broker's retained
        // copy, which is what the retained flag confirms.
        TestSubscriber status(broker.port(), statusTopic);
        const std::vector<Received> online = status.waitForMessages(statusTopic, 1);
        ASSERT_EQ(online.size(), 1u);
        EXPECT_EQ(online[0].payload, "online");
        EXPECT_TRUE(online[0].retained);
    }
    publisher.stop();
    TestSubscriber status(broker.port(), statusTopic);
    const std::vector<Received> offline = status.waitForMessages(statusTopic, 1);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].payload, "offline");
    EXPECT_TRUE(offline[0].retained);
    // An orderly stop with everything delivered adds no line of its own.
    EXPECT_EQ(lines.snapshot(), std::vector<std::string>{connectedLine(broker.port())});
}

// Starts the helper program with its standard output on a pipe; reads it until a line has text.
class HelperProcess {
public:
    // Only the write end of the pipe becomes the helper's standard output. The parent closes its
    // own copy of that end after the spawn, since otherwise reading would never meet the end of
    // the output once the helper has gone. posix_spawn returns its error number rather than
    // setting errno, hence the check of the result.
    explicit HelperProcess(const std::string& url) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::string program = TQR350_PUBLISH_HELPER;
        char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        output = ends[0];
        if (error != 0) throw std::runtime_error("cannot start the helper");
    }
    ~HelperProcess() {
        kill();
        close(output);
    }

    // Output gathers in seen, so text that arrives split over two reads is still found, and text
    // that came before the call counts too. Polling in steps of 100 ms lets the deadline be
    // noticed while the helper is silent. The end of the output leaves the loop early, and the
    // last search decides the result.
    bool waitForOutput(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char block[256];
            const ssize_t count = read(output, block, sizeof block);
            if (count <= 0) break;
            seen.append(block, static_cast<std::size_t>(count));
        }
        return seen.find(text) != std::string::npos;
    }

    // SIGKILL can't be caught, so the helper gets no chance to say goodbye to the broker. waitpid
    // then collects the dead process, and resetting pid makes a second call, such as the
    // destructor's after a test's own, do nothing.
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    std::string seen;

private:
    pid_t pid = -1;
    int output = -1;
};

TEST_F(PublisherTest, LastWillSaysOfflineWhenThePublisherIsKilled) {
    TestBroker broker(dir, anonymous);
    ASSERT_TRUE(broker.start());
    // Subscribed before the helper starts, so it sees both the change to "online" and the one to
    // "offline".
    TestSubscriber status(broker.port(), statusTopic);
    ASSERT_TRUE(status.waitUntilSubscribed());
    HelperProcess helper(url(broker.port()));
    ASSERT_TRUE(helper.waitForOutput(connectedLine(broker.port()))) << helper.seen;
    ASSERT_TRUE(status.waitForPayload(statusTopic, "online"));

    // The connection breaks without an MQTT DISCONNECT, and that is what makes the broker send the
    // last will on the helper's behalf.
    helper.kill();
    ASSERT_TRUE(status.waitForPayload(statusTopic, "offline"));
    // A newcomer shows that the will itself was retained and replaced "online".
    TestSubscriber later(broker.port(), statusTopic);
    const std::vector<Received> retained = later.waitForMessages(statusTopic, 1);
    ASSERT_EQ(retained.size(), 1u);
    EXPECT_EQ(retained[0].payload, "offline");
    EXPECT_TRUE(retained[0].retained);
}

struct LateBrokerCase {
    const char* name;
    int readings;  // published while the broker is away
    int dropped;   // the oldest beyond the queue's 10,000
};

// GoogleTest uses this to print the parameter of a failing case by its name instead of as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const LateBrokerCase& c) { return out << c.name; }

class LateBrokerTest : public PublisherTest, public testing::WithParamInterface<LateBrokerCase> {};

TEST_P(LateBrokerTest, QueuedReadingsArriveInOrder) {
    const LateBrokerCase& c = GetParam();
    TestBroker broker(dir, anonymous + persistentIn(dir));
    // The subscriber's session comes first, so that the broker keeps whatever comes for it.
    ASSERT_TRUE(broker.start());
    {
        // The false asks for a session that outlasts the connection. The later subscriber must use
        // the same client name to pick up what the broker kept for it.
        TestSubscriber session(broker.port(), readingsTopic, {"late-subscriber", false, ""});
        ASSERT_TRUE(session.waitUntilSubscribed());
    }
    broker.stop();

    ASSERT_TRUE(start(url(broker.port())));
    // Wait for the loss before publishing, so that the whole run is queued while the broker is
    // away.
    ASSERT_TRUE(waitForLineWith(lines, "MQTT: connection lost: Connection refused; retrying"));
    publishRun(0, c.readings);
    std::this_thread::sleep_for(milliseconds(1500));  // the first retry fails too
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));

    TestSubscriber subscriber(broker.port(), readingsTopic, {"late-subscriber", false, ""});
    // The oldest readings give way, so with 10,025 published the run that arrives is 25 to 10,024,
    // in order.
    expectSameRun(subscriber.waitForDistinctPayloads(readingsTopic, c.readings - c.dropped),
                  expectedRun(c.dropped, c.readings));

    const std::vector<std::string> said = lines.snapshot();
    // At least two attempts failed, the first and the retry during the sleep, yet the loss is
    // announced once.
    EXPECT_EQ(countLinesWith(said, "connection lost"), 1u);
    EXPECT_EQ(countLinesWith(said, "dropped"), c.dropped > 0 ? 1u : 0u);
    if (c.dropped > 0) {
        EXPECT_EQ(countLinesWith(said, "MQTT: " + std::to_string(c.dropped) + " readings dropped while the broker was away"),
                  1u);
    }
}

// One case stays far below the queue's bound and expects no word of drops; the other passes it by
// 25.
INSTANTIATE_TEST_SUITE_P(Queue, LateBrokerTest,
                         testing::Values(LateBrokerCase{"AFew", 5, 0}, LateBrokerCase{"PastTheBound", 10025, 25}));

TEST_F(PublisherTest, PublishingResumesInOrderAfterTheBrokerRestarts) {
    TestBroker broker(dir, anonymous + persistentIn(dir));
    ASSERT_TRUE(broker.start());
    TestSubscriber subscriber(broker.port(), readingsTopic, {"restart-subscriber", false, ""});
    ASSERT_TRUE(subscriber.waitUntilSubscribed());
    ASSERT_TRUE(start(url(broker.port())));
    ASSERT_TRUE(waitForLineWith(lines, connectedLine(broker.port())));
    publishRun(0, 3);
    // Makes sure that delivery works before the broker goes, so a later gap can be put down to the
    // restart.
    ASSERT_EQ(subscriber.waitForMessages(readingsTopic, 3).size(), 3u);

    // The broker goes while readings are on their way: some are with the library, unacknowledged.
    publishRun(3, 503);
    broker.stop();
    // An established connection that ends has another reason text than the refusal met when no
    // broker listens.
    ASSERT_TRUE(waitForLineWith(lines, "MQTT: connection lost: the broker closed the connection; retrying"));
    publishRun(503, 508);
    ASSERT_TRUE(broker.start());
    // The first connection's line is still in the queue, so waiting for a single one would succeed
    // at once. Two are needed to show the reconnection.
    const auto connectedTwice = [&](const auto& all) {
        return countLinesWith({all.begin(), all.end()}, connectedLine(broker.port())) == 2;
    };
    // waitUntil hands back the lines it saw; testing them again tells a fulfilled wait from one
    // that ran out of time.
    ASSERT_TRUE(connectedTwice(lines.waitUntil(connectedTwice)));

    // Readings go out with QoS 1, under which an unacknowledged one may be delivered twice after
    // the reconnection. Repeats are therefore folded before the comparison, and the count includes
    // the first three.
    expectSameRun(subscriber.waitForDistinctPayloads(readingsTopic, 508), expectedRun(0, 508));
    EXPECT_EQ(countLinesWith(lines.snapshot(), "connection lost"), 1u);
}

struct Scheme {
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const Scheme& c) { return out << c.name; }

class BrokerAwayTest : public PublisherTest, public testing::WithParamInterface<Scheme> {};

TEST_P(BrokerAwayTest, StopSaysWhatWasNotDelivered) {
    const std::string lost = "MQTT: connection lost: Connection refused; retrying";
    // No broker listens on this port, so the connection is refused before TLS could begin, and
    // mqtts must say the same as mqtt.
    ASSERT_TRUE(start(url(freeLoopbackPort(), GetParam().name)));
    ASSERT_TRUE(waitForLineWith(lines, lost)) << testing::PrintToString(lines.snapshot());
    publishRun(0, 3);
    publisher.stop();
    EXPECT_FALSE(publisher.isPublishing());
    publisher.publish(valuesOf(3), timeOf(3));  // after the end: ignored
    // The count is 3, not 4, and no further line appears: the reading offered after stop() is
    // neither counted nor mentioned.
    EXPECT_EQ(lines.snapshot(),
              (std::vector<std::string>{lost, "MQTT: 3 readings were not delivered: the broker was away"}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, BrokerAwayTest, testing::Values(Scheme{"mqtt"}, Scheme{"mqtts"}));

// TLS: certificates made for the test by openssl.
struct TlsCase {
    const char* name;
    const char* brokerName;   // the subject alternative name of the broker's certificate
    const char* caOption;     // --mqtt-ca; "" for the system's CA store
    const char* systemStore;  // the CA file that stands for the system's store (SSL_CERT_FILE)
    // "connected" stands in for connectedLine(), because the port is known only once the test
    // runs.
    const char* line;         // what the publisher says
};

std::ostream& operator<<(std::ostream& out, const TlsCase& c) { return out << c.name; }

class TlsTest : public PublisherTest, public testing::WithParamInterface<TlsCase> {
protected:
    // Sets the variable for one test's scope. It goes again when the scope ends, also when an
    // assertion leaves the test early, so later tests don't inherit this store.
    struct SystemStore {
        explicit SystemStore(const std::string& caFile) { setenv("SSL_CERT_FILE", caFile.c_str(), 1); }
        ~SystemStore() { unsetenv("SSL_CERT_FILE"); }
    };

    // Makes a self-signed certificate and its key, both named after the CA. The key has no
    // passphrase, as nobody could answer a prompt.
    bool makeCa(const std::string& name) {
        return runProgram({TQR350_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", dir.file(name + ".key"), "-out", dir.file(name + ".crt"), "-days", "2",
                           "-subj", "/CN=" + name},
                          dir.file("openssl.log"));
    }

    // Makes a key and a signing request, then has the CA called "ca" sign it, so makeCa("ca") must
    // have run first. The alternative name is supplied at signing through the extension file.
    bool makeBrokerCertificate(const std::string& subjectAltName) {
        dir.write("broker.ext", "subjectAltName=" + subjectAltName + "\n");
        return runProgram({TQR350_OPENSSL, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", dir.file("broker.key"), "-out", dir.file("broker.csr"), "-subj", "/CN=tqr350 broker"},
                          dir.file("openssl.log")) &&
               runProgram({TQR350_OPENSSL, "x509", "-req", "-in", dir.file("broker.csr"), "-CA", dir.file("ca.crt"),
                           "-CAkey", dir.file("ca.key"), "-set_serial", "2", "-days", "2", "-extfile",
                           dir.file("broker.ext"), "-out", dir.file("broker.crt")},
                          dir.file("openssl.log"));
    }
};

TEST_P(TlsTest, ChecksTheBrokersCertificateAndName) {
    const TlsCase& c = GetParam();
    ASSERT_TRUE(makeCa("ca") && makeCa("other-ca") && makeBrokerCertificate(c.brokerName));
    TestBroker broker(dir, anonymous + "cafile " + dir.file("ca.crt") + "\ncertfile " + dir.file("broker.crt") +
                               "\nkeyfile " + dir.file("broker.key") + "\n");
    ASSERT_TRUE(broker.start());
    // OpenSSL's default places give way to SSL_CERT_FILE: a system store of the test's own.
    const SystemStore store(dir.file(c.systemStore));
    // With an empty option no CA file is given, and the publisher has to fall back on the system's
    // store.
    ASSERT_TRUE(start(url(broker.port(), "mqtts"), *c.caOption ? dir.file(c.caOption) : ""));
    const std::string line = std::string(c.line) == "connected" ? connectedLine(broker.port()) : c.line;
    ASSERT_TRUE(waitForLineWith(lines, line)) << testing::PrintToString(lines.snapshot());
    // One line in all: neither a success nor a failure is accompanied by anything else.
    EXPECT_EQ(lines.snapshot().size(), 1u);
    if (line == connectedLine(broker.port())) {
        TestSubscriber status(broker.port(), statusTopic, {"", true, dir.file("ca.crt")});
        EXPECT_TRUE(status.waitForPayload(statusTopic, "online"));
    }
    publisher.stop();  // before the store's variable goes
}

// In TrustedCa and OtherCa the system's store holds the opposite CA, which shows that a CA file
// given by option is used instead of the store, not along with it. OtherName trusts the right CA,
// so its failure can come only from the name. The last two leave the option empty and differ only
// in the store.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTest,
    testing::Values(TlsCase{"TrustedCa", "IP:127.0.0.1", "ca.crt", "other-ca.crt", "connected"},
                    TlsCase{"OtherCa", "IP:127.0.0.1", "other-ca.crt", "ca.crt",
                            "MQTT: connection lost: TLS failed: certificate verify failed; retrying"},
                    TlsCase{"OtherName", "DNS:elsewhere.invalid", "ca.crt", "ca.crt",
                            "MQTT: connection lost: TLS failed: host name verification failed; retrying"},
                    TlsCase{"SystemStore", "IP:127.0.0.1", "", "ca.crt", "connected"},
                    TlsCase{"SystemStoreWithoutTheCa", "IP:127.0.0.1", "", "other-ca.crt",
                            "MQTT: connection lost: TLS failed: certificate verify failed; retrying"}));

struct PasswordCase {
    const char* name;
    const char* file;  // the password file's contents
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const PasswordCase& c) { return out << c.name; }

class PasswordTest : public PublisherTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, UserAndPasswordFile) {
    const PasswordCase& c = GetParam();
    // Creates the broker's own password file with one user. It is separate from the file written
    // next, which the publisher reads.
    ASSERT_TRUE(runProgram({TQR350_MOSQUITTO_PASSWD, "-c", "-b", dir.file("broker-passwords"), "alice", "s3cret"},
                           dir.file("passwd.log")));
    dir.write("password", c.file);
    TestBroker broker(dir, "allow_anonymous false\npassword_file " + dir.file("broker-passwords") + "\n");
    ASSERT_TRUE(broker.start());
    // The user name travels in the URL, while the password comes from its file.
    ASSERT_TRUE(start("mqtt://alice@127.0.0.1:" + std::to_string(broker.port()) + "/lab/bench1", "", dir.file("password")));
    const std::string line = std::string(c.line) == "connected" ? connectedLine(broker.port()) : c.line;
    ASSERT_TRUE(waitForLineWith(lines, line)) << testing::PrintToString(lines.snapshot());
    // Stopping first lets the check below also cover what the publisher says on its way out.
    publisher.stop();
    // Neither the right nor the mistaken password may turn up in a line the user sees.
    for (const std::string& said : lines.snapshot()) {
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
        EXPECT_EQ(said.find("wrong"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PasswordTest,
    testing::Values(PasswordCase{"Right", "s3cret\r\n", "connected"},
                    PasswordCase{"Wrong", "wrong\n",
                                 "MQTT: connection lost: the broker refused the connection: not authorised; retrying"}));

}  // namespace
