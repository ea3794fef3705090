// The database courier against a write endpoint in this process (cpp-httplib's server) that
// can be told to fail: batches in order, the token sent, the bounded queue while the database
// is away, and the console's lines.
#include <gtest/gtest.h>

#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "influx_outlet.hpp"

namespace {

using namespace std::chrono_literals;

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
    std::string precision;
    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> points;
};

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

template <class Condition>
bool waitFor(Condition condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        if (condition()) return true;
    return false;
}

// A reading whose C1 is c1 hundredths, at 1765852800000 + milliseconds (by default c1).
CompleteReading reading(std::int32_t c1, std::int64_t milliseconds = -1) {
    if (milliseconds < 0) milliseconds = c1;
    return {{c1, 210, -115, 115},
            std::chrono::system_clock::time_point(std::chrono::milliseconds(1765852800000 + milliseconds))};
}

// Its point at the given time in microseconds after 1765852800000 ms (by default c1 ms).
std::string point(std::int32_t c1, std::int64_t microseconds = -1) {
    if (microseconds < 0) microseconds = c1 * 1000;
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
    ASSERT_TRUE(waitFor([&] { return endpoint.taken().size() == 3; }));
    EXPECT_EQ(endpoint.precision, "u");

    // Away: the reading taken first is held by the courier, then of eight more only the
    // newest five (the queue's limit) wait.
    endpoint.failing = true;
    outlet.take(reading(100));
    ASSERT_TRUE(waitFor([&] { return console.said().size() >= 2; }));
    for (std::int32_t c1 = 101; c1 <= 108; ++c1) outlet.take(reading(c1));
    std::this_thread::sleep_for(1500ms);
    endpoint.failing = false;
    ASSERT_TRUE(waitFor([&] { return endpoint.taken().size() == 9; })) << endpoint.taken().size();

    const std::vector<std::string> expected = {point(53),  point(54),  point(55),  point(100), point(104),
                                               point(105), point(106), point(107), point(108)};
    EXPECT_EQ(endpoint.taken(), expected);
    ASSERT_TRUE(waitFor([&] { return console.said().size() >= 4; }));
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
    for (std::int32_t c1 : {53, 54, 55}) outlet.take(reading(c1, 7));
    outlet.take(reading(56, 8));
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
    ASSERT_TRUE(waitFor([&] { return !console.said().empty(); }));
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
// An https:// database whose certificate no CA of the system signed is not written to.
TEST(InfluxOutlet, AnHttpsCertificateIsChecked) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tqr350-influx-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string key = (folder / "key.pem").string(), certificate = (folder / "cert.pem").string();
    const std::string command = std::string(TQR350_OPENSSL) + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                                "-nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + certificate + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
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
    EXPECT_TRUE(waitFor([&] { return !console.said().empty(); }));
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
