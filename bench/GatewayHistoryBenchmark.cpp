// The gateway's history table for 51 years of daily bars, asked again and
// again over one kept-alive connection, against the same bytes served by a
// static server on the same HTTP library, in the same iteration.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/BenchDirectory.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

constexpr int kRequests = 100;
// The static server matches only "/table.csv" and ignores the query, so both servers can be asked
// with the same path.
constexpr const char* kPath = "/table.csv?s=IBM";

// Weekdays from 2 January 1962 to the end of 2012, in cents.
void WriteLongHistory(const std::filesystem::path& file) {
    std::ofstream out(file);
    out << "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // 13,300 weekdays starting on 2 January 1962 reach past the end of 2012.
    const std::vector<PriceBar> bars = bench::WeekdayBars(13300, 19620102);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Short dates plus 19,000,000 give YYYYMMDD, for example 620102 becomes 19620102 and
        // 1000102 becomes 20000102.
        const int date = bars[i].date + 19000000;
        // The close cycles from 20.00 to 29.96 across every 997 bars.
        const double close = 20 + static_cast<double>(i % 997) / 100;
        // Month and day are written one digit at a time to get two-digit padding, so 19620102
        // prints as 1962-01-02.
        out << date / 10000 << '-' << date / 100 % 100 / 10 << date / 100 % 10 << '-'
            << date % 100 / 10 << date % 10 << ',' << close - 0.25 << ',' << close + 0.5 << ','
            << close - 0.5 << ',' << close << ',' << 1000000 + i << ',' << close * 0.8 << '\n';
    }
}

struct Servers {
    test::TempDir data;
    std::unique_ptr<test::GatewayProcess> gateway;
    httplib::Server fixed;
    std::thread thread;
    std::string body;
    int fixedPort = 0;

    Servers() {
        WriteLongHistory(data / "IBM.csv");
        gateway = std::make_unique<test::GatewayProcess>(data.Path());
        httplib::Client client("127.0.0.1", gateway->Port());
        // The gateway's own answer is fetched once and kept, so the static server sends exactly
        // the same bytes.
        if (const auto answer = client.Get(kPath)) body = answer->body;
        fixed.Get("/table.csv", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/csv");
        });
        // Binds before listening so that the port is known. The wait below keeps the first timed
        // request from arriving before the server is listening.
        fixedPort = fixed.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { fixed.listen_after_bind(); });
        while (!fixed.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Servers() {
        // stop() must come first; otherwise listen never returns and join blocks.
        fixed.stop();
        thread.join();
    }
};

// Seconds for kRequests answers; false when one failed or differed.
bool Ask(int port, const std::string& expected, double& seconds) {
    // Each call makes a new client with keep-alive on, so all kRequests share one connection. Once
    // any answer is missing or differs, `same` stays false.
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    bool same = true;
    seconds = bench::Seconds([&] {
        for (int i = 0; i < kRequests; ++i) {
            const auto answer = client.Get(kPath);
            same = same && answer && answer->body == expected;
        }
    });
    return same;
}

void BM_GatewayHistoryTable(benchmark::State& state) {
    static Servers servers;
    // A body under 500,000 bytes means the gateway's answer was missing or short.
    if (!servers.gateway->Running() || servers.body.size() < 500000)
        state.SkipWithError("gateway did not answer");
    double gateway = 0, fixed = 0;
    for (auto _ : state) {
        double gatewaySeconds = 0, fixedSeconds = 0;
        if (!Ask(servers.gateway->Port(), servers.body, gatewaySeconds) ||
            !Ask(servers.fixedPort, servers.body, fixedSeconds))
            state.SkipWithError("an answer failed or differed");
        gateway += gatewaySeconds;
        fixed += fixedSeconds;
        // Only the gateway's time is the iteration time; the static server's time feeds only
        // x_static.
        state.SetIterationTime(gatewaySeconds);
    }
    // Answers per second: requests across all iterations divided by the total gateway seconds.
    state.counters["answers_per_s"] = kRequests * static_cast<double>(state.iterations()) / gateway;
    state.counters["x_static"] = gateway / fixed;
    state.counters["bytes"] = static_cast<double>(servers.body.size());
}
BENCHMARK(BM_GatewayHistoryTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
