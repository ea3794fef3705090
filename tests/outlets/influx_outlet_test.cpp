// The database courier against a write endpoint in this process (cpp-httplib's server) that
// can be told to fail: batches in order, the token sent, the bounded queue while the database
// is away, and the console's lines.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "outlets/influx_outlet.hpp"
#include "wait_until.hpp"

namespace {

using namespace std::chrono_literals;

// Generous, for a busy machine.
constexpr auto patience = 60s;

class WriteEndpoint {
public:
    WriteEndpoint() {
        server.Post("/write", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Authorization") != "Token t0k") {
                response.status = 401;
                return;
            }
            if (failing) {
                response.status = 503;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            std::lock_guard<std::mutex> lock(mutex);
            std::istringstream lines(request.body);
            for (std::string line; std::getline(lines, line);) points.push_back(line);
            precision = request.get_param_value("precision");
            response.status = 204;
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~WriteEndpoint() {
        server.stop();
        thread.join();
    }

    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return points;
    }

    std::atomic<bool> failing{false};
    std::atomic<int> delayMs{0};  // each write takes this long
    std::string precision;
    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> points;
};

// Collects the outlet's lines, which may come from the courier's thread while the test reads them.
// The sink holds a pointer to this object, so the console has to outlive the outlet; each test
// declares it first.
class Console {
public:
    InfluxOutlet::ConsoleLines sink() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> said() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A reading whose C1 is c1 hundredths, at 1765852800000 + milliseconds (by default c1).
CompleteReading reading(std::int32_t c1, std::int64_t milliseconds = -1) {
    if (milliseconds < 0) milliseconds = c1;
    return {{c1, 210, -115, 115},
            std::chrono::system_clock::time_point(std::chrono::milliseconds(1765852800000 + milliseconds))};
}

// Its point at the given time in microseconds after 1765852800000 ms (by default c1 ms).
std::string point(std::int32_t c1, std::int64_t microseconds = -1) {
    // Matches the default of reading(): reading(53) is taken at ...800053 ms, and point(53)
    // expects ...800053000 microseconds.
    if (microseconds < 0) microseconds = c1 * 1000;
    // Holds for c1 of zero or more: 53 gives 0.53 and 104 gives 1.04, the extra zero keeping two
    // decimals.
    const std::string volts = std::to_string(c1 / 100) + "." + (c1 % 100 < 10 ? "0" : "") + std::to_string(c1 % 100);
    return "tqr350,port=ttyUSB0 C1=" + volts + ",C2=2.10,C3=-1.15,C4=1.15 " +
           std::to_string(1765852800000000 + microseconds);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(InfluxOutlet, KeepsTheNewestReadingsWhileTheDatabaseIsAwayAndSendsThemInOrder) {
    WriteEndpoint endpoint;
    Console console;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://127.0.0.1:" + std::to_string(endpoint.port) + "/write?db=lab", "", "t0k", target,
                              problem))
        << problem;
    const std::string where = "127.0.0.1:" + std::to_string(endpoint.port);
    InfluxOutlet outlet(console.sink(), 5);
    outlet.start(target);
    outlet.portChanged("ttyUSB0");

    for (std::int32_t c1 : {53, 54, 55}) outlet.take(reading(c1));
    ASSERT_TRUE(waitUntil([&] { return endpoint.taken().size() == 3; }, patience));
    EXPECT_EQ(endpoint.precision, "u");

    // Away: the reading taken first is held by the courier, then of eight more only the
    // newest five (the queue's limit) wait.
    endpoint.failing = true;
    outlet.take(reading(100));
    ASSERT_TRUE(waitUntil([&] { return console.said().size() >= 2; }, patience));
    for (std::int32_t c1 = 101; c1 <= 108; ++c1) outlet.take(reading(c1));
    std::this_thread::sleep_for(1500ms);
    endpoint.failing = false;
    ASSERT_TRUE(waitUntil([&] { return endpoint.taken().size() == 9; }, patience)) << endpoint.taken().size();

    const std::vector<std::string> expected = {point(53),  point(54),  point(55),  point(100), point(104),
                                               point(105), point(106), point(107), point(108)};
    EXPECT_EQ(endpoint.taken(), expected);
    ASSERT_TRUE(waitUntil([&] { return console.said().size() >= 4; }, patience));
    EXPECT_EQ(console.said(), (std::vector<std::string>{"InfluxDB: writing to " + where,
                                                        "InfluxDB: cannot write to " + where + ": HTTP 503; retrying",
                                                        "InfluxDB: writing to " + where,
                                                        "InfluxDB: 3 readings dropped while the database was away"}));

    // Away at the end: what waits is said to be lost.
    endpoint.failing = true;
    outlet.take(reading(200));
    outlet.take(reading(201));
    outlet.stop();
    EXPECT_TRUE(contains(console.said(), "InfluxDB: 2 readings were not written: the database was away"));
    EXPECT_EQ(endpoint.taken().size(), 9u);
}

// A replay waits for room before each reading: a database slower than the readings come
// loses none. The port does not wait: readings are dropped, and the line says the true reason.
TEST(InfluxOutlet, ASourceThatWaitsForRoomLosesNothingToASlowDatabase) {
    WriteEndpoint endpoint;
    endpoint.delayMs = 20;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://127.0.0.1:" + std::to_string(endpoint.port) + "/write?db=lab", "", "t0k", target,
                              problem));
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "waits for room" : "does not wait");
        Console console;
        InfluxOutlet outlet(console.sink(), 5);
        outlet.start(target);
        outlet.portChanged("ttyUSB0");
        const std::size_t before = endpoint.taken().size();
        for (std::int32_t c1 = 1000; c1 < 1200; ++c1) {
            if (waits) {
                ASSERT_TRUE(waitUntil([&] { return outlet.waitForRoom(100ms) > 0; }, patience));
            }
            outlet.take(reading(c1));
        }
        outlet.stop();
        const std::vector<std::string> taken = endpoint.taken();
        const std::size_t written = taken.size() - before;
        const std::vector<std::string> said = console.said();
        if (waits) {
            ASSERT_EQ(written, 200u);
            for (std::size_t i = 0; i < written; ++i) EXPECT_EQ(taken[before + i], point(1000 + static_cast<int>(i)));
            EXPECT_TRUE(outlet.deliveredAll());
            EXPECT_EQ(said, std::vector<std::string>{"InfluxDB: writing to 127.0.0.1:" + std::to_string(endpoint.port)});
        } else {
            ASSERT_LT(written, 200u);
            EXPECT_FALSE(outlet.deliveredAll());
            // Each write says what was dropped since the one before: the counts add up, and
            // every one gives the true reason.
            const std::string slower = " dropped: more than 5 were waiting, the database took them slower than they came";
            std::size_t dropped = 0;
            for (const std::string& line : said) {
                EXPECT_EQ(line.find("while the database was away"), std::string::npos) << line;
                const auto end = line.find(slower);
                if (end == std::string::npos || line.rfind("InfluxDB: ", 0) != 0) continue;
                dropped += std::stoul(line.substr(10, end - 10));  // "N readings" or "1 reading"
            }
            EXPECT_EQ(dropped, 200 - written) << ::testing::PrintToString(said);
        }
    }
}

// One read of the port completes several readings at one time; the database keeps one point
// per series and time, so each gets a microsecond of its own within its millisecond.
TEST(InfluxOutlet, ReadingsOfOneMillisecondAreAllWritten) {
    WriteEndpoint endpoint;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://127.0.0.1:" + std::to_string(endpoint.port) + "/write?db=lab", "", "t0k", target,
                              problem));
    Console console;
    InfluxOutlet outlet(console.sink());
    outlet.start(target);
    outlet.portChanged("ttyUSB0");
    // All three are stamped 7 ms and are told apart as 7000, 7001 and 7002 microseconds. The
    // reading at 8 ms starts again at 8000, so the added microseconds don't carry over.
    for (std::int32_t c1 : {53, 54, 55}) outlet.take(reading(c1, 7));
    outlet.take(reading(56, 8));
    // With the database answering, stop() first writes what is queued, so the points can be
    // compared without waiting.
    outlet.stop();
    EXPECT_EQ(endpoint.taken(), (std::vector<std::string>{point(53, 7000), point(54, 7001), point(55, 7002),
                                                          point(56, 8000)}));
    EXPECT_EQ(endpoint.precision, "u");
}

TEST(InfluxOutlet, AWrongTokenIsRetriedAndSaidOnce) {
    WriteEndpoint endpoint;
    Console console;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://127.0.0.1:" + std::to_string(endpoint.port) + "/write?db=lab", "", "wrong", target,
                              problem));
    InfluxOutlet outlet(console.sink());
    outlet.start(target);
    outlet.take(reading(1));
    ASSERT_TRUE(waitUntil([&] { return !console.said().empty(); }, patience));
    std::this_thread::sleep_for(2500ms);  // a retry that fails the same way says nothing more
    outlet.stop();
    const std::vector<std::string> said = console.said();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[0], "InfluxDB: cannot write to 127.0.0.1:" + std::to_string(endpoint.port) + ": HTTP 401; retrying");
    EXPECT_EQ(said.back(), "InfluxDB: 1 reading was not written: the database was away");
    EXPECT_EQ(said.size(), 2u);
    for (const std::string& line : said) EXPECT_EQ(line.find("wrong"), std::string::npos);
}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace {

// The free function is part of the type, so the deleter needs no stored pointer and each OpenSSL
// object is released on every return path.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// A self-signed certificate of 127.0.0.1 (with its IP address as subjectAltName) and its key,
// made here with OpenSSL's library so that the test needs no openssl program (none under Wine).
bool writeSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath) {
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate) return false;
    X509* made = certificate.get();
    // Versions count from zero here: 2 means X.509 v3, which the extension added below requires.
    X509_set_version(made, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made), 1);
    // Valid from a minute ago until a day from now, so the dates give no cause for refusal.
    X509_gmtime_adj(X509_getm_notBefore(made), -60);
    X509_gmtime_adj(X509_getm_notAfter(made), 24 * 3600);
    X509_set_pubkey(made, key.get());
    X509_NAME* name = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(made, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, made, made, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> alternative(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"));
    // The signature covers the extension, so signing has to come after adding it. X509_add_ext
    // stores a copy, and the original is still freed by its owner.
    if (!alternative || !X509_add_ext(made, alternative.get(), -1) || !X509_sign(made, key.get(), EVP_sha256()))
        return false;
    // Both files are closed when their owners go out of scope, so they are fully written by the
    // time the caller starts a server from them.
    Owned<BIO, BIO_free_all> certificateFile(BIO_new_file(certificatePath.c_str(), "w"));
    Owned<BIO, BIO_free_all> keyFile(BIO_new_file(keyPath.c_str(), "w"));
    return certificateFile && keyFile && PEM_write_bio_X509(certificateFile.get(), made) &&
           PEM_write_bio_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace

// An https:// database whose certificate no CA of the system signed is not written to (on
// Windows: none of its certificate store).
TEST(InfluxOutlet, AnHttpsCertificateIsChecked) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tqr350-influx-tls-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string key = (folder / "key.pem").string(), certificate = (folder / "cert.pem").string();
    ASSERT_TRUE(writeSelfSignedCertificate(certificate, key));
    httplib::SSLServer server(certificate.c_str(), key.c_str());
    std::atomic<int> writes{0};
    server.Post("/write", [&](const httplib::Request&, httplib::Response& response) {
        ++writes;
        response.status = 204;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    Console console;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("https://127.0.0.1:" + std::to_string(port) + "/write?db=lab", "", nullptr, target, problem));
    InfluxOutlet outlet(console.sink());
    outlet.start(target);
    outlet.take(reading(1));
    EXPECT_TRUE(waitUntil([&] { return !console.said().empty(); }, patience));
    outlet.stop();
    server.stop();
    serving.join();
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(console.said().empty());
    EXPECT_EQ(console.said()[0], "InfluxDB: cannot write to 127.0.0.1:" + std::to_string(port) +
                                     ": its certificate was not accepted; retrying");
    EXPECT_EQ(writes, 0);
}
#endif

// With a spool, what the database did not take is on disk at the end, and a new outlet on the
// same spool (the logger started again) writes it first, in order, then its own readings.
TEST(InfluxOutlet, ASpoolKeepsWhatTheDatabaseDidNotTakeForTheNextStart) {
    WriteEndpoint endpoint;
    InfluxTarget target;
    std::string problem;
    ASSERT_TRUE(prepareInflux("http://127.0.0.1:" + std::to_string(endpoint.port) + "/write?db=lab", "", "t0k", target,
                              problem))
        << problem;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tqr350-influx-spool-" + std::to_string(std::random_device{}()));
    endpoint.failing = true;
    {
        Console console;
        InfluxOutlet outlet(console.sink(), 1000);
        ASSERT_TRUE(outlet.useSpool(folder.string(), 1000, problem)) << problem;
        outlet.start(target);
        outlet.portChanged("ttyUSB0");
        for (std::int32_t c1 = 100; c1 < 120; ++c1) outlet.take(reading(c1));
        ASSERT_TRUE(waitUntil([&] { return !console.said().empty(); }, patience));
        outlet.stop();
        EXPECT_FALSE(outlet.deliveredAll());
        const auto said = console.said();
        EXPECT_NE(said.back().find("20 readings kept in the spool"), std::string::npos) << said.back();
    }
    endpoint.failing = false;
    Console console;
    InfluxOutlet outlet(console.sink(), 1000);
    ASSERT_TRUE(outlet.useSpool(folder.string(), 1000, problem)) << problem;
    outlet.start(target);
    outlet.portChanged("ttyUSB0");
    outlet.take(reading(200));
    ASSERT_TRUE(waitUntil([&] { return endpoint.taken().size() >= 21; }, patience));
    outlet.stop();
    std::vector<std::string> expected;
    for (std::int32_t c1 = 100; c1 < 120; ++c1) expected.push_back(point(c1));
    expected.push_back(point(200));
    EXPECT_EQ(endpoint.taken(), expected);
    EXPECT_TRUE(outlet.deliveredAll());
    EXPECT_TRUE(contains(console.said(), "InfluxDB: 20 readings from the spool " +
                                             (folder / influxSpoolFile).string() + " go out first"));
    std::filesystem::remove_all(folder);
}
