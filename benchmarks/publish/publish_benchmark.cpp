// What publishing one reading costs the program: composing its JSON, the publisher's
// publish() (compose and hand over to the courier thread: all that the frame loop pays), and
// libmosquitto taking one message (what the courier pays per reading).
#include <benchmark/benchmark.h>
#include <mosquitto.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mqtt/reading_json.hpp"
#include "mqtt/reading_publisher.hpp"

namespace {

const std::vector<std::int32_t> values{53, 210, 115, -59};

void composeReadingJson(benchmark::State& state) {
    const auto when = std::chrono::system_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(readingJson(values, when, 123456));
}
BENCHMARK(composeReadingJson);

// The broker is away (nothing listens on port 1), so every reading stays in the bounded
// queue and the oldest are dropped: the caller's cost, without a network in the measure.
void publishOneReading(benchmark::State& state) {
    ReadingPublisher publisher([](const std::string&) {});
    PublishOptions options;
    options.url = "mqtt://127.0.0.1:1/bench";
    std::string problem;
    if (!startPublishing(publisher, options, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const auto when = std::chrono::system_clock::now();
    for (auto _ : state) publisher.publish(values, when);
}
BENCHMARK(publishOneReading);

// mosquitto_publish of one reading at QoS 1 by a client that is not connected: the library
// copies and queues the message. The client is renewed now and then, off the clock, so that
// its queue stays short.
void libraryTakesOneReading(benchmark::State& state) {
    mosquitto_lib_init();
    const std::string payload = readingJson(values, std::chrono::system_clock::now(), 123456);
    mosquitto* client = mosquitto_new(nullptr, true, nullptr);
    int taken = 0;
    for (auto _ : state) {
        if (++taken % 1024 == 0) {
            state.PauseTiming();
            mosquitto_destroy(client);
            client = mosquitto_new(nullptr, true, nullptr);
            state.ResumeTiming();
        }
        int messageId = 0;
        benchmark::DoNotOptimize(mosquitto_publish(client, &messageId, "bench/readings",
                                                   static_cast<int>(payload.size()), payload.data(), 1, false));
    }
    mosquitto_destroy(client);
}
BENCHMARK(libraryTakesOneReading);

}  // namespace

BENCHMARK_MAIN();
