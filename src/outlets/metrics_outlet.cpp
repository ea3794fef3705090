#include "outlets/metrics_outlet.hpp"

#include "measure/limit_watch.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <utility>
#include <vector>

#include <httplib.h>

#include "outlets/listen_socket.hpp"
#include "text/console_text.hpp"
#include "outlets/epoch_time_text.hpp"
#include "outlets/socket_error.hpp"

namespace {

constexpr std::size_t workerCount = 2;
// Connections accepted and waiting for a worker; past it the listener stops accepting and
// further clients wait in the system's backlog.
constexpr std::size_t waitingConnectionLimit = 8;
constexpr time_t readTimeoutSeconds = 2;
constexpr time_t writeTimeoutSeconds = 2;
constexpr time_t keepAliveSeconds = 2;
// A GET has no body; anything larger is refused unread.
constexpr std::size_t payloadLimit = 1024;

// httplib's ThreadPool keeps every accepted connection in a queue without bound; this one
// holds the listener while the queue is full.
class BoundedWorkers : public httplib::TaskQueue {
public:
    BoundedWorkers() {
        for (std::size_t i = 0; i < workerCount; ++i) workers.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> job) override {
        std::unique_lock<std::mutex> lock(mutex);
        roomLeft.wait(lock, [&] { return jobs.size() < waitingConnectionLimit || ending; });
        jobs.push_back(std::move(job));
        jobWaiting.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        jobWaiting.notify_all();
        roomLeft.notify_all();
        for (std::thread& worker : workers) worker.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                jobWaiting.wait(lock, [&] { return !jobs.empty() || ending; });
                if (jobs.empty()) return;  // ending, and every accepted connection answered
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            roomLeft.notify_one();
            job();
        }
    }

    std::mutex mutex;
    std::condition_variable jobWaiting;
    std::condition_variable roomLeft;
    std::deque<std::function<void()>> jobs;
    bool ending = false;
    std::vector<std::thread> workers;
};

}  // namespace

struct MetricsOutlet::Server {
    httplib::Server http;
    std::atomic<bool> listenEnded{false};
};

MetricsOutlet::MetricsOutlet(MetricsCounters metricsCounters, const ChannelLimits& limits)
    : counters(std::move(metricsCounters)), places(limits) {
    for (std::size_t i = 0; i < channelCount; ++i)
        if (limits[i]) state.limits[i] = ChannelLimitState{};
}

MetricsOutlet::~MetricsOutlet() { stop(); }

bool MetricsOutlet::start(const ListenAddress& address, std::string& problem) {
    server = std::make_unique<Server>();
    httplib::Server& http = server->http;
    http.new_task_queue = [] { return new BoundedWorkers; };
    http.set_read_timeout(readTimeoutSeconds, 0);
    http.set_write_timeout(writeTimeoutSeconds, 0);
    http.set_keep_alive_timeout(keepAliveSeconds);
    http.set_payload_max_length(payloadLimit);
    // httplib's defaults let a second program take the port: on POSIX SO_REUSEPORT (it would
    // take half the scrapes); on Windows SO_REUSEADDR, after which its SO_EXCLUSIVEADDRUSE is
    // refused (the two exclude each other), so another socket may bind over this one. Here
    // only a quick restart is allowed, which Windows allows anyway.
    http.set_socket_options([](socket_t socket) { keepAddressToItself(static_cast<std::uintptr_t>(socket)); });
    http.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metricsText(snapshot()), metricsContentType);
    });
    clearSocketError();
    if (!http.bind_to_port(address.host.c_str(), address.port)) {
        const std::string reason = socketErrorText();
        problem = "Cannot serve metrics on " + consoleSafe(address.text()) + ": " +
                  (reason.empty() ? std::string("the address is not usable") : reason);
        server.reset();
        return false;
    }
    listener = std::thread([this] {
        server->http.listen_after_bind();
        server->listenEnded = true;
    });
    // A stop that came before the listener runs would not reach it.
    while (!server->http.is_running() && !server->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void MetricsOutlet::take(const CompleteReading& reading) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < channelCount; ++i) {
        state.channels[i] = reading.hundredths[i];
        const auto& band = places.limits()[i];
        if (!band) continue;
        const std::int32_t value = reading.hundredths[i];
        state.limits[i]->place = placeName(places.take(i, value));
        if (placeIn(*band, value) != BandPlace::within) ++state.limits[i]->outsideReadings;
    }
    state.lastReadingMilliseconds = epochMilliseconds(reading.completedAt);
    ++state.readings;
}

void MetricsOutlet::channelsRead(const ChannelReadout& reading) {
    std::lock_guard<std::mutex> lock(mutex);
    state.channels = reading;
}

void MetricsOutlet::portChanged(const std::string& portName) {
    std::lock_guard<std::mutex> lock(mutex);
    state.portOpen = !portName.empty();
    if (state.portOpen) state.port = portName;
    state.channels = {};  // the values were the port's that closed
}

void MetricsOutlet::stop() {
    if (!server) return;
    server->http.stop();
    if (listener.joinable()) listener.join();
    server.reset();
}

MetricsSnapshot MetricsOutlet::snapshot() const {
    MetricsSnapshot shown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        shown = state;
    }
    if (counters.unreadableLines) shown.unreadableLines = counters.unreadableLines();
    if (counters.droppedReadings) shown.droppedReadings = counters.droppedReadings();
    if (counters.recordedRows) shown.recordedRows = counters.recordedRows();
    if (counters.mqttLink) shown.mqtt = counters.mqttLink();
    return shown;
}
