// Per-frame work outside the serial wait: assembling the readings of a read, composing the
// readout, and rebuilding the status line from a copy of the port list.
#include <benchmark/benchmark.h>

#include <string>

#include "readings/channel_readout.hpp"
#include "readings/reading_assembler.hpp"
#include "panel/status_line.hpp"

namespace {

ReadResult readOf(const std::string& text) {
    ReadResult read;
    read.bytes.assign(text.begin(), text.end());
    read.count = static_cast<std::int32_t>(read.bytes.size());
    return read;
}

// A burst as the instrument sends it, drifting values with three decimals: 39 bytes.
const std::string oneBurst = "A 1.234\r\nB 3.300\r\nC -0.500\r\nD 12.000\r\n";

void assembleOneBurst(benchmark::State& state) {
    const ReadResult read = readOf(oneBurst);
    ReadingAssembler assembler;
    for (auto _ : state) benchmark::DoNotOptimize(assembler.feed(read));
}
BENCHMARK(assembleOneBurst);

// The largest read (1,023 bytes asked for) filled with whole bursts: bytes of input decoded a
// second, and the readings they make.
void assembleFullRead(benchmark::State& state) {
    std::string text;
    while (text.size() + oneBurst.size() <= 1023) text += oneBurst;
    const ReadResult read = readOf(text);
    ReadingAssembler assembler;
    std::size_t readings = 0;
    for (auto _ : state) {
        const ReadingsOfRead taken = assembler.feed(read);
        readings += taken.readings.size();
        benchmark::DoNotOptimize(taken);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * read.count);
    state.counters["readings"] = benchmark::Counter(static_cast<double>(readings), benchmark::Counter::kIsRate);
}
BENCHMARK(assembleFullRead);

void readoutForOneBurst(benchmark::State& state) {
    const ReadResult read = readOf(oneBurst);
    ReadingAssembler assembler;
    for (auto _ : state) benchmark::DoNotOptimize(composeReadout(*assembler.feed(read).readout));
}
BENCHMARK(readoutForOneBurst);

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
