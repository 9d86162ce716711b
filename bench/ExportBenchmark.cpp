// ASCII conversion of every field of 255 securities x 5,000 bars, and of
// 4,000 and 16,000 securities x 250 bars, into one file, beside a plain read
// of the same bytes in every iteration. Counters: x_plain_read, the export's
// time over that of reading every file of the directory with fread;
// x_read_write, over that read plus a plain write of the bytes the export
// writes. A conversion that walked the directory once per symbol would grow
// with the square of the securities; these ratios stay level.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/BenchDirectory.h"
#include "export/AsciiConverter.h"

namespace corvane {
namespace {

struct Fixture {
    bench::ScratchDir store;
    bench::ScratchDir out;
    std::string symbols;

    Fixture(int securities, int bars)
        : store("export-" + std::to_string(securities)),
          out("export-out-" + std::to_string(securities)) {
        bench::WriteDataDirectory(store.Path(), "SEC", securities,
                                  bench::WeekdayBars(bars, 19900102));
        for (int i = 0; i < securities; ++i) symbols += " " + bench::Symbol("SEC", i);
        bench::ReadEveryFile(store.Path());  // into the page cache
    }
};

Fixture& FixtureFor(int securities, int bars) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[securities];
    if (!fixture) fixture = std::make_unique<Fixture>(securities, bars);
    return *fixture;
}

// Writing `bytes` to a file in 64 KiB blocks.
double PlainWriteSeconds(const std::filesystem::path& path, std::uint64_t bytes) {
    const std::vector<char> block(1 << 16, 'x');
    const double seconds = bench::Seconds([&] {
        std::FILE* file = std::fopen(path.c_str(), "w");
        for (std::uint64_t done = 0; done < bytes; done += block.size())
            std::fwrite(block.data(), 1, std::min<std::uint64_t>(block.size(), bytes - done), file);
        std::fclose(file);
    });
    std::filesystem::remove(path);
    return seconds;
}

// Every iteration times the export and, beside it, the plain read of the
// directory and the plain write of the bytes it wrote, so that the ratios
// compare runs made under the same load of the machine.
void BM_ConvertEveryFieldOneFile(benchmark::State& state) {
    const int securities = static_cast<int>(state.range(0));
    Fixture& fixture = FixtureFor(securities, static_cast<int>(state.range(1)));
    bench::SilentPrompt prompt;
    const auto output = fixture.out.Path() / "ascii_file.txt";
    double seconds = 0, plainRead = 0, plainWrite = 0;
    std::uint64_t written = 0;
    for (auto _ : state) {
        ConversionOptions options = bench::EveryFieldOneFile();
        AsciiConverter converter(prompt);
        int converted = 0;
        seconds += bench::Seconds([&] {
            converted = converter.Convert(fixture.store.Path(), fixture.symbols, fixture.out.Path(),
                                          options);
        });
        if (converted != securities) state.SkipWithError("not every security was converted");
        state.PauseTiming();
        written = std::filesystem::file_size(output);
        plainRead += bench::Seconds([&] { bench::ReadEveryFile(fixture.store.Path()); });
        plainWrite += PlainWriteSeconds(fixture.out.Path() / "plain.txt", written);
        state.ResumeTiming();
    }
    std::filesystem::remove(output);
    state.counters["x_plain_read"] = seconds / plainRead;
    state.counters["x_read_write"] = seconds / (plainRead + plainWrite);
    state.counters["MB_written"] = static_cast<double>(written) / 1e6;
    state.SetItemsProcessed(state.iterations() * securities);
}
BENCHMARK(BM_ConvertEveryFieldOneFile)
    ->ArgNames({"securities", "bars"})
    ->Args({255, 5000})
    ->Args({4000, 250})
    ->Args({16000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
