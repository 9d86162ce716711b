// The batch scan over a home folder of 30,000 folders holding five data
// directories, beside a plain walk of the same tree (every folder listed,
// links not followed). Counter x_plain_walk: the scan's time over the walk's
// in the same run; found: the data directories the scan listed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "app/BatchScan.h"
#include "bench/BenchDirectory.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr int kBranches = 30, kFolders = 100, kLeaves = 9;  // 30 + 3,000 + 27,000 folders

class QuietDisplay : public ScanDisplay {
public:
    void StartRoot(const std::string&) override {}
    void ShowFolder(const std::string&, int) override {}
    bool Cancelled() override { return false; }
};

struct Fixture {
    bench::ScratchDir home{"batch-scan"};

    Fixture() {
        for (int b = 0; b < kBranches; ++b)
            for (int f = 0; f < kFolders; ++f)
                for (int l = 0; l < kLeaves; ++l)
                    fs::create_directories(home.Path() / ("b" + std::to_string(b)) /
                                           ("f" + std::to_string(f)) / ("l" + std::to_string(l)));
        for (int d = 0; d < 5; ++d)
            bench::WriteDataDirectory(home.Path() / ("b" + std::to_string(d * 6)) / "quotes", "S",
                                      3, bench::WeekdayBars(10, 20050103));
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

std::size_t PlainWalk(const fs::path& root) {
    std::size_t folders = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error)) ++folders;
    return folders;
}

void BM_BatchScanOfAHomeFolder(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    bench::SilentPrompt prompt;
    QuietDisplay display;
    double scan = 0, walk = 0;
    int found = 0;
    for (auto _ : state) {
        BatchTable table;
        scan += bench::Seconds(
            [&] { (void)ScanFolders({fixture.home.Path()}, table, display, prompt); });
        found = table.filled;
        state.PauseTiming();
        walk += bench::Seconds([&] { benchmark::DoNotOptimize(PlainWalk(fixture.home.Path())); });
        state.ResumeTiming();
    }
    state.counters["x_plain_walk"] = scan / walk;
    state.counters["found"] = found;
}
BENCHMARK(BM_BatchScanOfAHomeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
