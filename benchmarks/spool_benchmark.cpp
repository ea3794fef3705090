// What the spool costs a reading: appended and committed one at a time (the courier wakes for
// each reading), the file put on the disk once a second as the courier does it (here once
// every 100 readings, as at 100 readings a second), and acknowledged.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "spool/reading_spool.hpp"

namespace {

const std::string reading =
    "{\"time\":\"2027-01-04T21:30:00.530+00:00\",\"C1\":0.53,\"C2\":2.10,\"C3\":1.15,\"C4\":-0.59,\"seq\":123456}";

void spoolOneReading(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    const auto folder = std::filesystem::temp_directory_path() / "tqr350-spool-benchmark";
    std::filesystem::remove_all(folder);
    ReadingSpool spool;
    ReadingSpool::Recovery recovery;
    std::string problem;
    if (!spool.open(folder.string(), "bench.spool", 1000000, recovery, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::size_t count = 0;
    for (auto _ : state) {
        spool.append(reading);
        for (const auto& entry : spool.takeToSend(1)) spool.acknowledge(entry.number);
        if (sync && ++count % 100 == 0) spool.syncToDisk(problem);
        else spool.commit(problem);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(spoolOneReading)->Arg(0)->Arg(1)->ArgName("syncEvery100");

}  // namespace
