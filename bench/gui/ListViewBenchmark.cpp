// Filling the security list for directories of 5,001 and 65,000 securities,
// the price view of a security with 30,000 bars, and sorting each by a
// column, on the offscreen platform. Each should stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "bench/BenchDirectory.h"
#include "bench/gui/OffscreenMain.h"
#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "ui/ExplorerSettings.h"
#include "ui/gui/CRightListView.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Securities S0, S1, ... without bars and one long daily history, LONG.
fs::path MakeBenchDirectory(int count) {
    // Each count gets its own directory. remove_all clears whatever an earlier process left there.
    const fs::path dir =
        fs::temp_directory_path() / ("corvane-bench-list-" + std::to_string(count));
    fs::remove_all(dir);
    // With count - 1 securities plus LONG, the directory holds count in all: 5001 gives S0 to
    // S4999 and LONG.
    bench::WriteDataDirectory(dir, "S", count - 1, {});
    test::RecordingPrompt prompt;
    test::FixedClock clock;
    StoreWriter writer(prompt, clock);
    // Aborts, because no benchmark can run without this directory.
    if (writer.Open(dir) != Result::Ok ||
        writer.AddSecurityWithBars("LONG", "THIRTY THOUSAND", 'D',
                                   bench::WeekdayBars(30000, 19000103)) != Result::Ok)
        std::abort();
    writer.Close();
    return dir;
}

struct Fixture {
    test::RecordingPrompt prompt;
    test::FixedClock clock;
    CCorvaneDoc doc{prompt, clock};
    ExplorerSettings settings;
    CRightListView list{doc, settings};
    fs::path dir;

    explicit Fixture(int count) : dir(MakeBenchDirectory(count)) {
        list.resize(800, 600);
        list.show();
    }
    // Reloads the list, then selects the whole last row, replacing any earlier selection.
    void SelectLong() {
        list.ReloadSecurityList();
        const int last = list.Model().rowCount() - 1;
        list.DetailsView().selectionModel()->select(
            list.Model().index(last, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// Fixtures are kept for each count and never freed. The working directory is reset on every call,
// so each benchmark runs in its own fixture's directory even after another size has run.
Fixture& Shared(int count = 5001) {
    static std::map<int, Fixture*> fixtures;
    Fixture*& fixture = fixtures[count];
    if (!fixture) fixture = new Fixture(count);
    fs::current_path(fixture->dir);
    return *fixture;
}

void BM_FillSecurityList(benchmark::State& state) {
    Fixture& f = Shared(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.list.ReloadSecurityList();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = f.list.Model().rowCount();
}
// The arguments are directory sizes, and each size builds its own fixture on its first run.
BENCHMARK(BM_FillSecurityList)->Arg(5001)->Arg(65000)->Unit(benchmark::kMillisecond);

void BM_SortSecurityList(benchmark::State& state) {
    Fixture& f = Shared();
    f.list.ReloadSecurityList();
    for (auto _ : state) {
        f.list.SortByColumn(static_cast<int>(state.range(0)));
        QCoreApplication::processEvents();
    }
}
// The argument is the column passed to SortByColumn.
BENCHMARK(BM_SortSecurityList)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_PriceView(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // Only ShowPrices and its events are timed. Selecting and switching back happen untimed,
        // so every iteration starts from the security list.
        state.PauseTiming();
        f.SelectLong();
        state.ResumeTiming();
        f.list.ShowPrices();
        QCoreApplication::processEvents();
        state.PauseTiming();
        f.list.ShowSecurities();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PriceView)->Unit(benchmark::kMillisecond);

void BM_SortPriceView(benchmark::State& state) {
    Fixture& f = Shared();
    // The price view is opened once, so the loop times only the sorts.
    f.SelectLong();
    f.list.ShowPrices();
    for (auto _ : state) {
        f.list.SortByColumn(static_cast<int>(state.range(0)));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = f.list.Model().rowCount();
    // Switches back so that later benchmarks on the shared fixture start from the security list.
    f.list.ShowSecurities();
}
BENCHMARK(BM_SortPriceView)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
