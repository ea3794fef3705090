// Per-frame work outside the serial wait: decoding a read, composing the readout, and
// rebuilding the status line from a copy of the port list.
#include <benchmark/benchmark.h>

#include <string>

#include "channel_decoder.hpp"
#include "channel_readout.hpp"
#include "status_line.hpp"

namespace {

ReadResult readOf(const std::string& text) {
    ReadResult read;
    read.bytes.assign(text.begin(), text.end());
    read.count = static_cast<std::int32_t>(read.bytes.size());
    return read;
}

void decodeFourLines(benchmark::State& state) {
    const ReadResult read = readOf("A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n");
    for (auto _ : state) benchmark::DoNotOptimize(decodeChannelValues(read));
}
BENCHMARK(decodeFourLines);

void decodeFullRead(benchmark::State& state) {
    std::string text;
    while (text.size() + 10 <= 1023) text += "A 12.345\r\n";
    const ReadResult read = readOf(text);
    for (auto _ : state) benchmark::DoNotOptimize(decodeChannelValues(read));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * read.count);
}
BENCHMARK(decodeFullRead);

void readoutForFourLines(benchmark::State& state) {
    const ReadResult read = readOf("A 1.234\r\nB -0.5\r\nC 99.99\r\nD 0\r\n");
    for (auto _ : state) benchmark::DoNotOptimize(readoutTextFor(read));
}
BENCHMARK(readoutForFourLines);

void statusLineForPorts(benchmark::State& state) {
    PortList ports;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string name = "ttyUSB" + std::to_string(i);
        ports.emplace_back(name, "FT232R USB UART (" + name + ")");
    }
    for (auto _ : state) {
        const PortList copy = ports;  // the frame works on a copy of the list
        benchmark::DoNotOptimize(buildStatusLine(copy, 3));
    }
}
BENCHMARK(statusLineForPorts)->Arg(1)->Arg(12)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
