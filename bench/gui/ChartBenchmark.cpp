// The chart of a security with 30,000 daily bars on the offscreen platform:
// opening it (read and first drawing) within 100 ms of the selection, and
// each zoom or pan step over the whole history within 30 ms. Each timing
// runs beside its anchor in the same iteration: the price view's read of the
// same file, and a bare redraw of the same plot.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>

#include <filesystem>

#include "bench/BenchDirectory.h"
#include "bench/gui/OffscreenMain.h"
#include "store/StoreReader.h"
#include "support/ChartBars.h"
#include "ui/ChartSeries.h"
#include "ui/gui/ChartPane.h"
#include "ui/gui/QCustomPlotHeader.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Fixture {
    bench::SilentPrompt prompt;
    test::FixedClock clock;
    CCorvaneDoc doc{prompt, clock};
    bench::ScratchDir dir{"corvane-bench-chart"};
    ChartPane pane{doc};

    Fixture() {
        if (!test::AddChartSecurity(dir.Path(), "LONG", 'D', test::WanderingBars(30000, 19060101)))
            std::abort();
        pane.resize(1200, 700);
        pane.show();
        QCoreApplication::processEvents();
    }
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// What the price view reads: every bar of the file, one record at a time.
double PriceViewRead(const fs::path& directory) {
    bench::SilentPrompt prompt;
    StoreReader reader(prompt);
    double sum = 0;
    if (reader.Open(directory) != Result::Ok || reader.OpenPriceFileBySymbol("LONG") != Result::Ok)
        std::abort();
    while (reader.GetRemainingBars() > 0) {
        reader.ReadNextBar();
        sum += reader.GetBarClose();
    }
    reader.Close();
    return sum;
}

void BM_ChartOpen(benchmark::State& state) {
    Fixture& f = Shared();
    double open = 0, read = 0, priceViewRead = 0;
    for (auto _ : state) {
        open += bench::Seconds([&] {
            f.pane.ShowSecurity(f.dir.Path(), "LONG");
            QCoreApplication::processEvents();
        });
        read += bench::Seconds(
            [&] { benchmark::DoNotOptimize(ReadChartSeries(f.dir.Path(), "LONG").bars.size()); });
        priceViewRead +=
            bench::Seconds([&] { benchmark::DoNotOptimize(PriceViewRead(f.dir.Path())); });
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ms_open"] = open / runs * 1e3;
    state.counters["x_price_view_read"] = read / priceViewRead;
}
BENCHMARK(BM_ChartOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zooming and panning while every one of the 30,000 bars is in view: the
// steps that fold the most bars into columns.
void BM_ChartZoomPanWhole(benchmark::State& state) {
    Fixture& f = Shared();
    f.pane.ShowSecurity(f.dir.Path(), "LONG");
    QCustomPlot& plot = f.pane.Plot();
    const QPointF centre = f.pane.PriceRect().rect().center();
    double steps = 0, bare = 0;
    for (auto _ : state) {
        f.pane.ShowAll();
        steps += bench::Seconds([&] {
            QWheelEvent in(centre, plot.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&plot, &in);
            const ChartRange range = f.pane.VisibleRange();
            f.pane.SetVisibleRange(
                {range.first - range.Width() / 10, range.last - range.Width() / 10});
        });
        bare += bench::Seconds([&] { plot.replot(); });
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = steps / runs / 2 * 1e3;
    state.counters["x_bare_redraw"] = steps / 2 / bare;
    state.counters["columns"] = f.pane.DrawnColumns();
}
BENCHMARK(BM_ChartZoomPanWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
