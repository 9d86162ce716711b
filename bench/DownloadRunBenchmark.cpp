// A download run over N securities of one directory (the first 255 low, the
// rest extended) against the gateway on loopback, at 500 and 8,000
// securities: an update of half a year into a directory that holds the
// first year and a half, and a rebuild of two years into new securities.
// Each runs with one request at a time and with 4 in flight (the default).
// Counters: the run over the same requests made by curl one after another
// in the same iteration (x_curl), the time per security, and how many times
// the run of 500 the run of 8,000 takes (16 when the cost per security does
// not grow).
// BM_SlowService: the rebuild of 500 against a gateway that answers each
// request 200 ms late, one request at a time and with 4 and 8 in flight, the
// three in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "bench/BenchDirectory.h"
#include "download/CDownloader.h"
#include "platform/CalendarDate.h"
#include "platform/CurlHttpClient.h"
#include "platform/Progress.h"
#include "support/GatewayProcess.h"

namespace corvane {
namespace {

class FixedClock : public Clock {
public:
    LocalDateTime Now() const override { return {2024, 12, 28, 12, 0, 0, 6}; }  // a Saturday
};

// Notes the URL of every request it makes.
class RecordingCurl : public CurlHttpClient {
public:
    HttpResult Get(const std::string& url) override {
        urls.push_back(url);
        return CurlHttpClient::Get(url);
    }
    std::optional<RequestId> Start(const std::string& url) override {
        urls.push_back(url);
        return CurlHttpClient::Start(url);
    }
    std::vector<std::string> urls;
};

// The anchor: the same requests made by curl alone, one after another.
double CurlSeconds(const std::vector<std::string>& urls) {
    CurlHttpClient curl;
    return bench::Seconds([&] {
        for (const std::string& url : urls) benchmark::DoNotOptimize(curl.Get(url));
    });
}

// The gateway's daily rows for every symbol: one file of two years of
// weekdays, linked under each symbol's name.
struct Gateway {
    bench::ScratchDir data{"gateway"};
    std::unique_ptr<test::GatewayProcess> process;
    std::string symbols;

    explicit Gateway(int count, const std::vector<std::string>& flags = {}) {
        const auto rows = data.Path() / "rows.txt";
        {
            std::ofstream out(rows);
            out << "Date,Open,High,Low,Close,Volume,Adj Close\n";
            int day = 0;
            for (std::int32_t d = 20230102; d <= 20241231; d = AddDays(d, 1)) {
                if (DayOfWeek(d) == 0 || DayOfWeek(d) == 6) continue;
                char line[128];
                std::snprintf(line, sizeof line, "%04d-%02d-%02d,%d.25,%d.5,%d,%d.75,%d,%d.75\n",
                              d / 10000, d / 100 % 100, d % 100, 10 + day % 7, 11 + day % 7,
                              9 + day % 7, 10 + day % 7, 100000 + day, 10 + day % 7);
                out << line;
                ++day;
            }
        }
        for (int s = 0; s < count; ++s) {
            std::filesystem::create_symlink(rows, data.Path() / (bench::Symbol("S", s) + ".csv"));
            symbols += ' ';
            symbols += bench::Symbol("S", s);
        }
        process = std::make_unique<test::GatewayProcess>(data.Path(), flags);
    }
};

Gateway& GatewayFor(int count) {
    static std::map<int, std::unique_ptr<Gateway>> gateways;
    auto& gateway = gateways[count];
    if (!gateway) gateway = std::make_unique<Gateway>(count);
    return *gateway;
}

enum Mode { kRebuild = 0, kUpdate = 1 };

void BM_DownloadRun(benchmark::State& state) {
    static std::map<std::pair<int, int>, double> runOf500;  // seconds, by mode and in flight
    const int count = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int inFlight = static_cast<int>(state.range(2));
    Gateway& gateway = GatewayFor(count);
    bench::SilentPrompt prompt;
    FixedClock clock;
    NullEventPump events;
    NullProgress progress;
    // The update finds 2023-01-02 to 2024-06-28 stored; the rebuild, new entries.
    const std::vector<PriceBar> stored =
        mode == kUpdate ? bench::WeekdayBars(390, 20230102) : std::vector<PriceBar>{};
    const std::string url = gateway.process->BaseUrl();
    // One run into a fresh directory; its time, and the requests it made.
    const auto download = [&](RecordingCurl& client) {
        bench::ScratchDir store("download");
        bench::WriteDataDirectory(store.Path(), "S", count, stored);
        CDownloader downloader(client, prompt, clock, events, {url, url, url},
                               store.Path() / "report.txt");
        downloader.SetDirectory(store.Path());
        downloader.SetRequestsInFlight(inFlight);
        return bench::Seconds([&] {
            (void)downloader.RunDownload(gateway.symbols, mode == kUpdate ? 20230103 : 20230101,
                                         20241231, Periodicity::Daily, progress);
        });
    };
    // An untimed run first, so that the gateway answers the runs and their
    // anchors alike from the answers it keeps.
    static std::set<std::pair<int, int>> warmed;  // by securities and mode
    if (warmed.insert({count, mode}).second) {
        RecordingCurl client;
        (void)download(client);
    }
    double curl = 0, run = 0;
    for (auto _ : state) {
        RecordingCurl client;
        const double seconds = download(client);
        state.SetIterationTime(seconds);
        run += seconds;
        curl += CurlSeconds(client.urls);
    }
    const double perRun = run / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["x_curl"] = run / curl;
    state.counters["us_per_security"] = perRun / count * 1e6;
    const std::pair key{mode, inFlight};
    if (count == 500) runOf500[key] = perRun;
    if (count != 500 && runOf500.contains(key)) state.counters["x_500"] = perRun / runOf500[key];
}
void BM_SlowService(benchmark::State& state) {
    constexpr int kCount = 500;
    constexpr double kDelaySeconds = 0.2;
    static Gateway gateway(kCount, {"--delay-ms", "200"});
    bench::SilentPrompt prompt;
    FixedClock clock;
    NullEventPump events;
    NullProgress progress;
    const std::string url = gateway.process->BaseUrl();
    std::map<int, double> seconds;  // by requests in flight
    for (auto _ : state) {
        for (const int inFlight : {1, 4, 8}) {
            state.PauseTiming();
            bench::ScratchDir store("slow");
            bench::WriteDataDirectory(store.Path(), "S", kCount, {});
            CurlHttpClient client;
            CDownloader downloader(client, prompt, clock, events, {url, url, url},
                                   store.Path() / "report.txt");
            downloader.SetDirectory(store.Path());
            downloader.SetRequestsInFlight(inFlight);
            state.ResumeTiming();
            seconds[inFlight] += bench::Seconds([&] {
                (void)downloader.RunDownload(gateway.symbols, 20230101, 20241231,
                                             Periodicity::Daily, progress);
            });
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double waited = kCount * kDelaySeconds;  // the answers' delays one after another
    for (const auto& [inFlight, total] : seconds) {
        const std::string n = std::to_string(inFlight);
        state.counters["s_" + n] = total / runs;
        // 1.3 or less meets the goal: the delays shared among the requests in flight.
        state.counters["of_delays_over_" + n] = total / runs / (waited / inFlight);
    }
    state.SetItemsProcessed(state.iterations() * kCount * 3);
}

}  // namespace
}  // namespace corvane

// The run of 500 is timed over several runs, so that its ratio rests on more
// than one; each run of 500 comes before the run of 8,000 it is compared with.
int main(int argc, char** argv) {
    for (const int mode : {corvane::kUpdate, corvane::kRebuild})
        for (const int inFlight : {1, 4})
            for (const int count : {500, 8000})
                benchmark::RegisterBenchmark("BM_DownloadRun", corvane::BM_DownloadRun)
                    ->ArgNames({"securities", "update", "in_flight"})
                    ->Args({count, mode, inFlight})
                    ->Iterations(count == 500 ? 5 : 1)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_SlowService", corvane::BM_SlowService)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
