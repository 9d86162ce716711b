// The gateway's upstream mode answering cached windows of 500 daily bars;
// and a download run of 100 securities through the gateway to a provider
// stand-in that answers after 250 ms and refuses more than 6 requests at
// once (429, Retry-After 1): one request at a time with one to the provider
// (the sequential run) against the default 4 in flight on both sides, in the
// same iteration, counting the securities stored and the requests failed.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/BenchDirectory.h"
#include "download/CDownloader.h"
#include "platform/CurlHttpClient.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

// A chart answer of 500 daily bars from 2 January 2020, 14:30 UTC.
std::string ChartOf500Bars() {
    // Index i of the three arrays describes bar i. Prices cycle through 100 to 116 by i % 17, so
    // bar 20 has price 103 and volume 1000020.
    nlohmann::json timestamps = nlohmann::json::array(), prices = nlohmann::json::array(),
                   volumes = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) {
        // Timestamps step by 86400 seconds, so the bars fall on consecutive calendar days,
        // weekends included.
        timestamps.push_back(1577975400 + static_cast<std::int64_t>(i) * 86400);
        prices.push_back(100.0 + i % 17);
        volumes.push_back(1000000 + i);
    }
    // Open, high, low, close and adjclose all share one price array, so every bar is flat. Quote
    // and adjclose are each an array of one object.
    nlohmann::json result = {
        {"meta", {{"exchangeTimezoneName", "America/New_York"}, {"regularMarketPrice", 100.0}}},
        {"timestamp", timestamps},
        {"indicators",
         {{"quote",
           {{{"open", prices},
             {"high", prices},
             {"low", prices},
             {"close", prices},
             {"volume", volumes}}}},
          {"adjclose", {{{"adjclose", prices}}}}}}};
    // The body is built once for each server and served unchanged for every request.
    return nlohmann::json{{"chart", {{"result", {result}}, {"error", nullptr}}}}.dump();
}

// Local chart server plus a gateway process aimed at it with a fresh cache. Every member is
// initialised before the constructor body registers the handler, so the handler can rely on body
// being set.
struct Setup {
    httplib::Server upstream;
    std::thread thread;
    test::TempDir cache;
    std::unique_ptr<test::GatewayProcess> gateway;
    const std::string body = ChartOf500Bars();

    Setup() {
        // The handler ignores the request, so any symbol and any date range get the same 500 bars.
        upstream.Get(R"(/v8/finance/chart/.+)",
                     [this](const httplib::Request&, httplib::Response& r) {
                         r.set_content(body, "application/json");
                     });
        // The port is bound before the listening thread starts, so it is known and accepting
        // connections before the gateway is launched with it.
        const int port = upstream.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop, so it runs on its own thread.
        thread = std::thread([this] { upstream.listen_after_bind(); });
        gateway = std::make_unique<test::GatewayProcess>(
            test::DemoDataDir(),
            std::vector<std::string>{"--upstream", "yahoo", "--upstream-url",
                                     "http://127.0.0.1:" + std::to_string(port), "--cache-dir",
                                     cache.Path().string(), "--today", "20250301"});
    }
    // The gateway goes first so nothing is still calling the server; stop then lets
    // listen_after_bind return, so join does not hang.
    ~Setup() {
        gateway.reset();
        upstream.stop();
        thread.join();
    }
};

// Built on the first run and kept until the process exits.
void BM_CachedWindow(benchmark::State& state) {
    static Setup setup;
    CurlHttpClient http;
    const std::string url = setup.gateway->BaseUrl() +
                            "/table.csv?s=SYM&a=00&b=01&c=2020&d=11&e=31&f=2021&g=d&ignore=.csv";
    // This first request reaches the server and fills the cache. Fewer than 500 lines means no
    // window came back, and the loop then times only answers from the cache.
    if (http.Get(url).lines.size() < 500) state.SkipWithError("no answer");  // fills the cache
    for (auto _ : state) benchmark::DoNotOptimize(http.Get(url));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

class SaturdayClock : public Clock {
public:
    // Its date is the gateway's --today, so the downloader and the gateway agree on the current
    // day.
    LocalDateTime Now() const override { return {2025, 3, 1, 12, 0, 0, 6}; }
};

// The provider stand-in: slow, and refusing a crowd.
struct CrowdedProvider {
    httplib::Server server;
    std::thread thread;
    std::atomic<int> inFlight{0};
    std::atomic<int> refused{0};
    const std::string body = ChartOf500Bars();
    int port = 0;

    CrowdedProvider() {
        // With 32 workers, more than six requests can run at once and be refused. With fewer
        // workers, the extra requests would wait in the queue instead.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.Get(R"(/v8/finance/chart/.+)",
                   [this](const httplib::Request&, httplib::Response& r) {
                       // The increment and the test are one atomic step. With six handlers asleep,
                       // a seventh sees 7 and gets a 429. Refused handlers also decrement, so the
                       // counter only counts handlers still running.
                       if (++inFlight > 6) {
                           ++refused;
                           r.status = 429;
                           r.set_header("Retry-After", "1");
                           r.set_content("Too Many Requests", "text/plain");
                       } else {
                           // Each accepted request holds its slot for 250 ms.
                           std::this_thread::sleep_for(std::chrono::milliseconds(250));
                           r.set_content(body, "application/json");
                       }
                       --inFlight;
                   });
        // Kept in a field because each run builds its own gateway aimed at this port.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~CrowdedProvider() {
        server.stop();
        thread.join();
    }
};

struct RunCount {
    double seconds = 0;
    int stored = 0;  // report lines with bars
    int failed = 0;  // report lines without
};

// Each run gets a new gateway with an empty cache, so the second run cannot be served from what
// the first one cached. The in-flight limit is set on both the gateway and the downloader.
RunCount RunThroughGateway(CrowdedProvider& provider, int inFlight, int count) {
    test::TempDir cache;
    test::GatewayProcess gateway(
        test::DemoDataDir(),
        {"--upstream", "yahoo", "--upstream-url",
         "http://127.0.0.1:" + std::to_string(provider.port), "--cache-dir", cache.Path().string(),
         "--today", "20250301", "--upstream-in-flight", std::to_string(inFlight)});
    bench::ScratchDir store("crowded");
    // These count securities, S0 onward, have no bars and match the symbol list built below.
    bench::WriteDataDirectory(store.Path(), "S", count, {});
    std::string symbols;
    for (int s = 0; s < count; ++s) symbols += " " + bench::Symbol("S", s);
    bench::SilentPrompt prompt;
    SaturdayClock clock;
    NullEventPump events;
    NullProgress progress;
    CurlHttpClient client;
    const std::string url = gateway.BaseUrl();
    CDownloader downloader(client, prompt, clock, events, {url, url, url},
                           store.Path() / "report.txt");
    downloader.SetDirectory(store.Path());
    downloader.SetRequestsInFlight(inFlight);
    RunCount counted;
    // Only the download is timed, not the gateway start or the directory setup.
    counted.seconds = bench::Seconds([&] {
        (void)downloader.RunDownload(symbols, 20200101, 20211231, Periodicity::Daily, progress);
    });
    std::ifstream report(store.Path() / "report.txt");
    std::string line;
    std::getline(report, line);  // the date
    // A line counts as stored when it has a comma and the text after the first comma is not
    // exactly "0". So "S3,500" is stored, while "S3,0" and a line with no comma are failed.
    while (std::getline(report, line)) {
        const bool stored =
            line.find(',') != std::string::npos && line.substr(line.find(',') + 1) != "0";
        ++(stored ? counted.stored : counted.failed);
    }
    return counted;
}

void BM_CrowdedProvider(benchmark::State& state) {
    constexpr int kCount = 100;
    // One provider serves both runs, so refused_429 adds up the refusals of both.
    CrowdedProvider provider;
    RunCount sequential, inFlight;
    for (auto _ : state) {
        sequential = RunThroughGateway(provider, 1, kCount);
        inFlight = RunThroughGateway(provider, 4, kCount);
    }
    state.counters["s_sequential"] = sequential.seconds;
    state.counters["s_4_in_flight"] = inFlight.seconds;
    // A value below 1 means the run with four in flight finished sooner than the sequential one.
    state.counters["of_sequential"] = inFlight.seconds / sequential.seconds;
    // Stored counts only the run with four in flight, while failed adds up both runs.
    state.counters["stored"] = inFlight.stored;
    state.counters["failed"] = inFlight.failed + sequential.failed;
    state.counters["refused_429"] = provider.refused.load();
}
BENCHMARK(BM_CrowdedProvider)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
