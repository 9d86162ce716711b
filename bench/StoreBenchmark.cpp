// The store's reading rate against a plain read of the same price files, and
// the cost of filling a new directory one security at a time with one writer:
// 400, 4,000 and 16,000 securities. x_400 is how many times the fill of 400
// a fill takes; 10 and 40 when an add costs the same at any size.
// BM_RebuildOnDisk: 500 securities' price files rebuilt through one writer,
// on the disk (/var/tmp) and in memory (/dev/shm), each rebuild a change of
// its own and the same in groups of 100, the four in one iteration.
// x_grouped_shm: the grouped rebuild on the disk over the same in memory
// (goal 1.5 at most); x_each_shm: the same of one change each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <vector>

#include "bench/BenchDirectory.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {
namespace {

constexpr int kSecurities = 300;  // 255 low, 45 extended
constexpr int kBarsEach = 5000;

struct ReadFixture {
    bench::ScratchDir dir{"read"};
    std::vector<std::string> symbols;

    ReadFixture() {
        bench::WriteDataDirectory(dir.Path(), "SEC", kSecurities,
                                  bench::WeekdayBars(kBarsEach, 19900102));
        for (int i = 0; i < kSecurities; ++i) symbols.push_back(bench::Symbol("SEC", i));
        bench::ReadEveryFile(dir.Path());  // into the page cache
    }
};

ReadFixture& Reading() {
    static ReadFixture fixture;
    return fixture;
}

// Bar by bar, as the security list's price view reads; the plain read of the
// same files is timed in every iteration beside it, under the same load.
void BM_StoreReadAllBars(benchmark::State& state) {
    ReadFixture& fixture = Reading();
    bench::SilentPrompt prompt;
    double seconds = 0, plainRead = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        StoreReader reader(prompt);
        if (reader.Open(fixture.dir.Path()) != Result::Ok) state.SkipWithError("cannot open");
        double sum = 0;
        // The search goes forward, so one open serves the whole directory in order.
        for (const auto& symbol : fixture.symbols) {
            if (reader.OpenPriceFileBySymbol(symbol) != Result::Ok) state.SkipWithError("missing");
            while (reader.GetRemainingBars() > 0) {
                reader.ReadNextBar();
                sum += reader.GetBarClose();
            }
            reader.ClosePriceFile();
        }
        reader.Close();
        benchmark::DoNotOptimize(sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.PauseTiming();
        plainRead += bench::Seconds([&] { bench::ReadEveryFile(fixture.dir.Path()); });
        state.ResumeTiming();
    }
    state.counters["x_plain_read"] = seconds / plainRead;
}
BENCHMARK(BM_StoreReadAllBars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddSecurities(benchmark::State& state) {
    static std::map<int, double> fillSeconds;
    const int count = static_cast<int>(state.range(0));
    bench::SilentPrompt prompt;
    SystemClock clock;
    double seconds = 0;
    for (auto _ : state) {
        bench::ScratchDir dir("add");
        StoreWriter writer(prompt, clock);
        if (writer.CreateDirectory(dir.Path()) != Result::Ok ||
            writer.Open(dir.Path()) != Result::Ok)
            state.SkipWithError("cannot create");
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            if (writer.AddSecurity(bench::Symbol("NEW", i), "New security", 'D') != Result::Ok)
                state.SkipWithError("add failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        writer.Close();
    }
    const double perFill = seconds / static_cast<double>(state.iterations());
    fillSeconds[count] = perFill;
    state.counters["us_per_add"] = perFill / count * 1e6;
    if (count != 400 && fillSeconds.contains(400))
        state.counters["x_400"] = perFill / fillSeconds[400];
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddSecurities)
    ->ArgName("securities")
    ->Arg(400)
    ->Arg(4000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

Result RebuildAll(StoreWriter& writer, int count, bool grouped, const std::vector<PriceBar>& bars) {
    constexpr int kGroup = 100;
    Result result = Result::Ok;
    for (int i = 0; i < count; ++i) {
        if (grouped && i % kGroup == 0 && writer.BeginGroup() != Result::Ok)
            result = Result::Failed;
        if (writer.OpenPriceFileForWrite(bench::Symbol("S", i), true) != Result::Ok ||
            writer.AppendBars(bars) != Result::Ok || writer.ClosePriceFile() != Result::Ok)
            result = Result::Failed;
        if (grouped && (i % kGroup == kGroup - 1 || i == count - 1) &&
            writer.CommitGroup() != Result::Ok)
            result = Result::Failed;
    }
    return result;
}

void BM_RebuildOnDisk(benchmark::State& state) {
    constexpr int kCount = 500;
    const std::vector<PriceBar> stored = bench::WeekdayBars(390, 20230102);
    const std::vector<PriceBar> rebuilt = bench::WeekdayBars(520, 20230102);
    bench::SilentPrompt prompt;
    SystemClock clock;
    std::map<std::pair<std::string, bool>, double> seconds;
    for (auto _ : state) {
        for (const std::string base : {"/var/tmp", "/dev/shm"}) {
            for (const bool grouped : {false, true}) {
                state.PauseTiming();
                bench::ScratchDir dir(base, "rebuild");
                bench::WriteDataDirectory(dir.Path(), "S", kCount, stored);
                // The fixture's own writes are on the disk before the clock runs.
                if (!SyncFileSystemOf(dir.Path())) state.SkipWithError("cannot sync");
                StoreWriter writer(prompt, clock);
                if (writer.Open(dir.Path()) != Result::Ok) state.SkipWithError("cannot open");
                state.ResumeTiming();
                seconds[{base, grouped}] += bench::Seconds([&] {
                    if (RebuildAll(writer, kCount, grouped, rebuilt) != Result::Ok)
                        state.SkipWithError("rebuild failed");
                });
                writer.Close();
            }
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["s_each_disk"] = seconds[{"/var/tmp", false}] / runs;
    state.counters["s_grouped_disk"] = seconds[{"/var/tmp", true}] / runs;
    state.counters["x_each_shm"] = seconds[{"/var/tmp", false}] / seconds[{"/dev/shm", false}];
    state.counters["x_grouped_shm"] = seconds[{"/var/tmp", true}] / seconds[{"/dev/shm", true}];
    state.SetItemsProcessed(state.iterations() * kCount * 4);
}
BENCHMARK(BM_RebuildOnDisk)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
