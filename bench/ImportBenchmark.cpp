// Import of text into a new data directory: 3,000 securities from 20 day
// files (one row per security and day, as an exchange publishes them), and
// one security's long history from one file. Every iteration times the
// import beside the export of the directory it made (every field, one file)
// and a plain read of the text files. Counters: x_export, the import's time
// over the export's; x_plain_read, over the plain read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchDirectory.h"
#include "export/AsciiConverter.h"
#include "import/AsciiImport.h"
#include "import/ImportFileReader.h"
#include "platform/Clock.h"
#include "store/Coding.h"

namespace corvane {
namespace {

class BenchClock : public Clock {
public:
    LocalDateTime Now() const override { return {2026, 12, 1, 12, 0, 0, 2}; }
};

// Text files of `securities` securities over `days` weekdays: one file a day
// holding every security, or, with `perSecurity`, one file a security.
struct TextFixture {
    bench::ScratchDir text;
    bench::ScratchDir work;
    std::vector<std::filesystem::path> files;
    std::string symbols;

    TextFixture(int securities, int days, bool perSecurity)
        : text("import-text-" + std::to_string(securities) + "-" + std::to_string(days)),
          work("import-work-" + std::to_string(securities) + "-" + std::to_string(days)) {
        const auto bars = bench::WeekdayBars(days, 19900102);
        std::vector<std::FILE*> open;
        const int fileCount = perSecurity ? securities : days;
        for (int f = 0; f < fileCount; ++f) {
            files.push_back(text.Path() / (perSecurity ? bench::Symbol("SEC", f) + ".csv"
                                                       : "day" + std::to_string(f) + ".csv"));
            open.push_back(std::fopen(files.back().c_str(), "w"));
            std::fputs("Symbol,Date,Open,High,Low,Close,Volume,OI\n", open.back());
        }
        for (int s = 0; s < securities; ++s) {
            symbols += " " + bench::Symbol("SEC", s);
            for (int d = 0; d < days; ++d) {
                const PriceBar& bar = bars[static_cast<std::size_t>(d)];
                std::fprintf(open[static_cast<std::size_t>(perSecurity ? s : d)],
                             "SEC%d,%d,%.2f,%.2f,%.2f,%.2f,%.0f,0\n", s, ToLongDate(bar.date),
                             static_cast<double>(bar.open), static_cast<double>(bar.high),
                             static_cast<double>(bar.low), static_cast<double>(bar.close),
                             static_cast<double>(bar.volume));
            }
        }
        for (std::FILE* file : open) std::fclose(file);
    }
};

TextFixture& FixtureFor(int securities, int days) {
    static std::map<std::pair<int, int>, std::unique_ptr<TextFixture>> fixtures;
    auto& fixture = fixtures[{securities, days}];
    if (!fixture) fixture = std::make_unique<TextFixture>(securities, days, securities == 1);
    return *fixture;
}

void BM_Import(benchmark::State& state) {
    const int securities = static_cast<int>(state.range(0));
    TextFixture& fixture = FixtureFor(securities, static_cast<int>(state.range(1)));
    bench::SilentPrompt prompt;
    const BenchClock clock;
    NullProgress progress;
    const auto directory = fixture.work.Path() / "data";
    const auto out = fixture.work.Path() / "out";
    double seconds = 0, exported = 0, plainRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(directory);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        ImportSummary summary;
        seconds += bench::Seconds([&] {
            AsciiImport import(prompt, clock, progress);
            summary = import.Run(directory, fixture.files, ImportOptions{});
        });
        state.PauseTiming();
        if (!summary.Complete() || static_cast<int>(summary.securities.size()) != securities)
            state.SkipWithError("not every security was imported");
        ConversionOptions options = bench::EveryFieldOneFile();
        AsciiConverter converter(prompt);
        exported += bench::Seconds(
            [&] { (void)converter.Convert(directory, fixture.symbols, out, options); });
        plainRead += bench::Seconds([&] { bench::ReadEveryFile(fixture.text.Path()); });
        state.ResumeTiming();
    }
    state.counters["x_export"] = seconds / exported;
    state.counters["x_plain_read"] = seconds / plainRead;
    state.SetItemsProcessed(state.iterations() * securities * state.range(1));
}
BENCHMARK(BM_Import)
    ->ArgNames({"securities", "days"})
    ->Args({3000, 20})
    ->Args({1, 16000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
