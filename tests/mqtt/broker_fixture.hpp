// Real parts for the publishing tests: a private folder, Debian's mosquitto broker on a free
// loopback port with a config of its own, a subscriber on libmosquitto, and programs
// (openssl, mosquitto_passwd) run to make certificates and password files.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct mosquitto;

// Bounded waits only: generous, so that a busy machine never fails a test.
inline constexpr std::chrono::seconds patience{30};

// Items handed from another thread, kept in arrival order; the test waits for what it needs.
template <typename T>
class WaitQueue {
public:
    void push(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            items.push_back(std::move(item));
        }
        arrived.notify_all();
    }

    // Waits until done(all items so far) holds or the patience runs out; returns the items.
    template <typename Done>
    std::vector<T> waitUntil(Done done, std::chrono::seconds limit = patience) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, limit, [&] { return done(items); });
        return std::vector<T>(items.begin(), items.end());
    }

    std::vector<T> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::vector<T>(items.begin(), items.end());
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> items;
};

// Waits for a line that contains text; returns whether it came.
bool waitForLineWith(WaitQueue<std::string>& lines, const std::string& text);
// How many lines contain text.
std::size_t countLinesWith(const std::vector<std::string>& lines, const std::string& text);

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return folder; }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    void write(const std::string& name, const std::string& contents) const;

private:
    std::string folder;
};

// Runs a program to its end with its output in logFile; returns whether it exited with 0.
bool runProgram(const std::vector<std::string>& arguments, const std::string& logFile);

// Starts a program with its output in logFile; its process id, or -1 (a test failure).
pid_t spawn(const std::vector<std::string>& arguments, const std::string& logFile);

// Whether something takes TCP connections on 127.0.0.1:port.
bool acceptsConnections(int port);

// A TCP port on 127.0.0.1 that nothing listens on just now.
int freeLoopbackPort();

// mosquitto with "listener PORT 127.0.0.1" and the given further config lines, in dir.
class TestBroker {
public:
    TestBroker(const TempDir& dir, const std::string& settings);
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts the broker and waits until it accepts connections; false (with the reason in the
    // test's output) when it does not.
    bool start();
    // SIGTERM (the broker saves its persistence file) and waits for the end.
    void stop();
    int port() const { return listenPort; }

private:
    std::string folder;
    std::string configFile;
    std::string logFile;
    int listenPort;
    pid_t pid = -1;
};

// A TCP listener on 127.0.0.1 that takes connections and never answers: a broker that hangs.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return listenPort; }
    // Connections taken so far, and how many of them the other side has not closed.
    std::size_t connectionsTaken();
    std::size_t connectionsOpen();

private:
    int listener = -1;
    int listenPort = 0;
    std::vector<int> taken;
    std::vector<bool> closed;
};

struct Received {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retained = false;
};

struct SubscriberOptions {
    std::string clientId;      // empty: a random one
    bool cleanSession = true;  // false: the broker keeps the subscription and queues for it
    std::string caFile;        // TLS with this CA
};

// Subscribes to filter with QoS 1 at every connect, reconnects by itself after a second.
class TestSubscriber {
public:
    // certificate: the client's certificate and key files for TLS; empty: none.
    TestSubscriber(int port, std::string filter, SubscriberOptions options = {},
                   const std::pair<std::string, std::string>& certificate = {});
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    bool waitUntilSubscribed();
    // Waits until count messages on topic came; returns all on that topic.
    std::vector<Received> waitForMessages(const std::string& topic, std::size_t count);
    // Waits until count different payloads came on topic (QoS 1 may bring one twice after a
    // restart); returns them in the order they first came.
    std::vector<std::string> waitForDistinctPayloads(const std::string& topic, std::size_t count);
    // Waits for a message on topic with that payload; returns whether it came.
    bool waitForPayload(const std::string& topic, const std::string& payload);

    WaitQueue<Received> received;

private:
    static void onConnect(mosquitto* client, void* self, int code);
    static void onSubscribe(mosquitto* client, void* self, int messageId, int count, const int* granted);
    static void onMessage(mosquitto* client, void* self, const struct mosquitto_message* message);

    const std::string filter;
    WaitQueue<int> subscriptions;
    mosquitto* client = nullptr;
};
