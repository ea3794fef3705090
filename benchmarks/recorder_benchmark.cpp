// What recording costs a frame that shows a reading: the row's text alone, and the row
// written to a file in the temporary folder (one write to the system per row).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reading_recorder.hpp"

namespace {

const std::vector<std::int32_t> values{123, -50, 9999, 1000};

void recordingRowText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(recordingRow(values, std::chrono::system_clock::now()));
}
BENCHMARK(recordingRowText);

void recordOneRow(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "tqr350-recorder-benchmark.csv";
    std::filesystem::remove(path);
    {
        ReadingRecorder recorder;
        std::string problem;
        if (!recorder.start(path.string(), problem)) {
            state.SkipWithError(("cannot record: " + problem).c_str());
            return;
        }
        for (auto _ : state) recorder.record(values);
        if (!recorder.isRecording()) state.SkipWithError("a write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(recordOneRow);

}  // namespace
