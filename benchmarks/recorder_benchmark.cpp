// What recording costs a frame that shows a reading: the row's text alone, and the row
// written to a file in the temporary folder (one write to the system per row).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "outlets/csv/reading_recorder.hpp"

namespace {

const CompleteReading reading{{123, -50, 9999, 1000}, std::chrono::system_clock::now()};

void recordingRowText(benchmark::State& state) {
    for (auto _ : state) {
        CompleteReading now = reading;
        now.completedAt = std::chrono::system_clock::now();
        benchmark::DoNotOptimize(recordingRow(now));
    }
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
        for (auto _ : state) recorder.record(reading);
        if (!recorder.isRecording()) state.SkipWithError("a write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(recordOneRow);

}  // namespace
