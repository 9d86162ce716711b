#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>

#include "download/CDownloader.h"
#include "platform/CurlHttpClient.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;

// Thursday 7 November 2013, the last day of the demo history.
constexpr LocalDateTime kThursday{2013, 11, 7, 18, 0, 0, 4};

// Real HTTP, counting the requests started to run beside others.
class CountingHttpClient : public CurlHttpClient {
public:
    std::optional<RequestId> Start(const std::string& url) override {
        ++started;
        urls.push_back(url);
        if (onRequest) onRequest(url);
        return CurlHttpClient::Start(url);
    }
    HttpResult Get(const std::string& url) override {
        urls.push_back(url);
        if (onRequest) onRequest(url);
        return CurlHttpClient::Get(url);
    }
    bool Asked(const std::string& part) const {
        return std::any_of(urls.begin(), urls.end(),
                           [&](const std::string& url) { return url.find(part) != url.npos; });
    }
    int started = 0;
    std::vector<std::string> urls;                      // every request asked, in order
    std::function<void(const std::string&)> onRequest;  // as each goes out
};

// The window's events: what a user does while the run lets them run.
class WindowPump : public EventPump {
public:
    bool PumpMessages() override {
        if (onPump) onPump();
        return false;
    }
    std::function<void()> onPump;
};

// A window whose cancel is pressed once `pressed` is set, or once `pressing`
// says so.
class CancellingWindow : public Progress {
public:
    void SetRange(int) override {}
    void SetPosition(int) override {}
    void SetText(const std::string&) override {}
    bool IsCancelled() override { return pressed || (pressing && pressing()); }
    bool pressed = false;
    std::function<bool()> pressing;
};

std::map<std::string, std::vector<std::uint8_t>> FilesOf(const std::filesystem::path& dir) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        files[item.path().filename().string()] = ReadBytes(item.path());
    return files;
}

// The gateway's history of many symbols: each demo file linked under several
// names, dotted ones (asked page by page) keeping their market.
class ManySymbols {
public:
    explicit ManySymbols(int count) {
        std::vector<std::filesystem::path> sources;
        for (const auto& item : std::filesystem::directory_iterator(DemoDataDir()))
            if (item.path().extension() == ".csv" && item.path().stem() != "EURGBP")
                sources.push_back(item.path());
        std::sort(sources.begin(), sources.end());
        std::filesystem::copy_file(DemoDataDir() / "EURGBP.csv", data_.Path() / "EURGBP.csv");
        for (int i = 0; i < count; ++i) {
            const auto& source = sources[static_cast<std::size_t>(i) % sources.size()];
            const std::string stem = source.stem().string();
            const std::size_t dot = stem.find('.');
            // Some long histories dotted too, so that they come in several pages.
            const std::string market =
                dot != std::string::npos ? stem.substr(dot) : (i % 7 == 0 ? ".N" : "");
            const std::string name = "S" + std::to_string(i) + market;
            std::filesystem::create_symlink(source, data_.Path() / (name + ".csv"));
            stored.push_back(name);
        }
    }
    const std::filesystem::path& Path() const { return data_.Path(); }
    std::vector<std::string> stored;  // the symbols the gateway knows

private:
    TempDir data_;
};

class RequestsInFlightTest : public ::testing::Test {
protected:
    struct Outcome {
        std::map<std::string, std::vector<std::uint8_t>> files;
        std::vector<std::uint8_t> report;
        int started = 0;  // requests that went out beside others
        std::vector<std::string> messages;
        Result result = Result::Ok;
    };

    // One directory per run, made alike: the securities of `symbols`, those
    void MakeDirectory(const std::filesystem::path& dir, const std::vector<std::string>& symbols) {
        StoreWriter writer(prompt_, clock_);
        ASSERT_EQ(writer.CreateDirectory(dir), Result::Ok);
        writer.Close();
        ASSERT_EQ(writer.Open(dir), Result::Ok);
        for (const std::string& symbol : symbols)
            ASSERT_EQ(writer.AddSecurity(symbol, symbol, 'D'), Result::Ok);
        writer.Close();
    }

    Outcome Run(int inFlight, const std::filesystem::path& dir, const std::string& list,
                std::int32_t start, std::int32_t end, const std::vector<std::string>& flags) {
        GatewayProcess gateway(symbols_.Path(), flags);
        const std::string url = gateway.BaseUrl();
        RecordingPrompt prompt;
        CDownloader downloader(http_, prompt, clock_, pump_, {url, url, url}, dir / "report.txt");
        downloader.SetRetryPause(5);
        downloader.SetRequestsInFlight(inFlight);
        downloader.SetDirectory(dir);
        NullProgress progress;
        http_.started = 0;
        Outcome outcome;
        outcome.result = downloader.RunDownload(list, start, end, Periodicity::Daily, progress);
        outcome.files = FilesOf(dir);
        outcome.report = ReadBytes(dir / "report.txt");
        // Said of each run's own directory: the same words once it is named alike.
        for (std::string text : prompt.Texts()) {
            const std::size_t at = text.find(dir.string());
            if (at != std::string::npos) text.replace(at, dir.string().size(), "DIR");
            outcome.messages.push_back(text);
        }
        outcome.started = http_.started;
        return outcome;
    }

    ManySymbols symbols_{280};
    TempDir dirs_[2];
    RecordingPrompt prompt_;
    FixedClock clock_{kThursday};
    CountingHttpClient http_;
    WindowPump pump_;
};

// A few hundred securities: rebuilds and updates, paged histories, adjusted
// prices that rebuild after the update, currency pairs, symbols the service
// rejects, one listed twice (its second request depends on the first's
// write), the day quote, and transient failures at the start that are retried.
TEST_F(RequestsInFlightTest, FourInFlightStoreAndReportWhatOneAtATimeDoes) {
    std::vector<std::string> securities = symbols_.stored;
    for (const char* extra : {"FX$EURGBP", "EU$EURGBP", "FX$EURUSD", "NOSUCH1", "NOSUCH2.MI"})
        securities.push_back(extra);
    std::string half, list;
    for (std::size_t i = 0; i < securities.size(); ++i) {
        if (i % 2 == 0) half += securities[i] + " ";
        list += securities[i] + " ";
        if (i == 40) list += "  " + securities[3] + " ";  // an empty symbol, and one again
    }
    list += "NOTSTORED";
    std::vector<Outcome> outcomes;
    for (int run = 0; run < 2; ++run) {
        MakeDirectory(dirs_[run].Path(), securities);
        // Half of them hold history up to April 2010, stored one at a time.
        (void)Run(1, dirs_[run].Path(), half, 20091201, 20100430, {});
        outcomes.push_back(Run(run == 0 ? 1 : 4, dirs_[run].Path(), list, 20091201, 20131107,
                               {"--today", "20131107", "--fail-first", "6"}));
    }
    EXPECT_EQ(outcomes[0].started, 0);
    EXPECT_GT(outcomes[1].started, 250);
    EXPECT_EQ(outcomes[0].result, Result::Failed);  // NOTSTORED is not in the directory
    EXPECT_EQ(outcomes[1].result, outcomes[0].result);
    EXPECT_EQ(outcomes[1].messages, outcomes[0].messages);
    EXPECT_EQ(outcomes[1].report, outcomes[0].report);
    ASSERT_EQ(outcomes[1].files.size(), outcomes[0].files.size());
    for (const auto& [name, bytes] : outcomes[0].files) {
        if (name == "report.txt") continue;
        EXPECT_TRUE(outcomes[1].files[name] == bytes) << name;
    }
    const std::string report(outcomes[0].report.begin(), outcomes[0].report.end());
    for (const char* line : {"\nS1,", ".N,", "\nFX$EURGBP,", "\nNOSUCH1,-1", "\nFX$EURUSD,"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}

// Whenever the run lets the window's events run, between securities and on
// each turn of a wait for an answer, the directory is free: a change made
// from a window is not refused, and the run follows it.
TEST_F(RequestsInFlightTest, TheWindowFindsTheDirectoryFreeWheneverItsEventsRun) {
    const std::filesystem::path dir = dirs_[0].Path();
    MakeDirectory(dir, symbols_.stored);  // 255 low entries, the rest extended
    std::string list;
    for (std::size_t i = 0; i < 20; ++i)
        list += symbols_.stored[i] + " " + symbols_.stored[260 + i] + " ";
    int pumps = 0, refused = 0;
    pump_.onPump = [&] {
        ++pumps;
        StoreWriter window(prompt_, clock_);
        if (window.Open(dir) != Result::Ok) {
            ++refused;
            return;
        }
        // A low entry the run does not take goes: the first extended one moves
        // into its place, and every extended entry after it stands one earlier.
        if (pumps == 3) {
            EXPECT_EQ(window.DeleteSecurity(symbols_.stored[200]), Result::Ok);
        }
        window.Close();
    };
    const Outcome outcome =
        Run(4, dir, list, 20091201, 20131107, {"--today", "20131107", "--delay-ms", "30"});
    pump_.onPump = nullptr;
    EXPECT_GT(pumps, 10);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(outcome.result, Result::Ok);
    EXPECT_TRUE(outcome.messages.empty());
    StoreReader reader(prompt_);
    ASSERT_EQ(reader.Open(dir), Result::Ok);
    reader.LoadEntryTable();
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < 20; ++i)
        for (const std::string& symbol : {symbols_.stored[i], symbols_.stored[260 + i]}) {
            ASSERT_EQ(reader.ReadBarsBySymbol(symbol, bars), Result::Ok) << symbol;
            EXPECT_FALSE(bars.empty()) << symbol;
        }
    EXPECT_NE(reader.ReadBarsBySymbol(symbols_.stored[200], bars), Result::Ok);
    reader.Close();
    EXPECT_EQ(CheckDirectory(dir), std::vector<std::string>{});

    // A scheduled run's window is asked for its cancel after every security,
    // and asking runs its events.
    GatewayProcess gateway(symbols_.Path(), {"--today", "20131107"});
    const std::string url = gateway.BaseUrl();
    CDownloader downloader(http_, prompt_, clock_, pump_, {url, url, url}, dir / "report.txt");
    downloader.SetRequestsInFlight(4);
    CancellingWindow window;
    int asked = 0;
    window.pressing = [&] {
        ++asked;
        StoreWriter other(prompt_, clock_);
        if (other.Open(dir) != Result::Ok) ++refused;
        return false;
    };
    ASSERT_GT(list.size(), 200u);  // long enough for the window
    EXPECT_EQ(
        downloader.RunScheduledDownload(dir, list, 20091201, 20131107, Periodicity::Daily, window),
        Result::Ok);
    EXPECT_GE(asked, 40);
    EXPECT_EQ(refused, 0);
}

// A request cut off is asked again after a pause; the directory is free
// while it waits, though its answer came without a wait.
TEST_F(RequestsInFlightTest, TheDirectoryIsFreeWhenAFailedRequestIsAskedAgain) {
    const std::filesystem::path dir = dirs_[0].Path();
    std::vector<std::string> securities(symbols_.stored.begin(), symbols_.stored.begin() + 8);
    MakeDirectory(dir, securities);
    std::string list;
    for (const std::string& symbol : securities) list += symbol + " ";
    std::map<std::string, int> asked;
    int again = 0, refused = 0;
    http_.onRequest = [&](const std::string& url) {
        if (++asked[url] < 2) return;
        ++again;
        StoreWriter other(prompt_, clock_);
        if (other.Open(dir) != Result::Ok) ++refused;
    };
    const Outcome outcome =
        Run(4, dir, list, 20091201, 20131107, {"--today", "20131107", "--fail-first", "4"});
    http_.onRequest = nullptr;
    EXPECT_EQ(outcome.result, Result::Ok);
    EXPECT_GT(again, 0);
    EXPECT_EQ(refused, 0);
}

// The scheduled window's cancel, pressed while requests are in flight, ends
// the wait at once: the security in hand keeps what it has written, the
// requests asked ahead are dropped, and the securities after it are left as
// they were.
TEST_F(RequestsInFlightTest, CancelEndsTheRequestsInFlightAndKeepsWhatIsWritten) {
    constexpr int kDelayMs = 1000;
    // Pressed as the first security is taken, before any answer; and as
    // the third is, its history in hand and its day quote still on its way.
    for (const std::size_t pressedAt : {1u, 3u}) {
        SCOPED_TRACE(pressedAt);
        std::string list;
        for (int i = 1; i < 60; ++i) list += symbols_.stored[static_cast<std::size_t>(i)] + " ";
        const std::filesystem::path dir = dirs_[pressedAt == 1 ? 0 : 1].Path();
        MakeDirectory(dir, symbols_.stored);
        GatewayProcess gateway(symbols_.Path(),
                               {"--today", "20131107", "--delay-ms", std::to_string(kDelayMs)});
        const std::string url = gateway.BaseUrl();
        RecordingPrompt prompt;
        CDownloader downloader(http_, prompt, clock_, pump_, {url, url, url}, dir / "report.txt");
        downloader.SetRequestsInFlight(4);
        CancellingWindow window;
        const std::string pressing = symbols_.stored[pressedAt];
        std::chrono::steady_clock::time_point pressed;
        downloader.SetDisplay({[&](const std::string& symbol) {
                                   if (symbol != pressing) return;
                                   window.pressed = true;
                                   pressed = std::chrono::steady_clock::now();
                               },
                               nullptr, nullptr});
        ASSERT_EQ(downloader.RunScheduledDownload(dir, list, 20091201, 20131107, Periodicity::Daily,
                                                  window),
                  Result::Ok);
        EXPECT_LT(std::chrono::steady_clock::now() - pressed,
                  std::chrono::milliseconds(kDelayMs / 2));
        EXPECT_THAT(prompt.Texts(), ElementsAre("Download is cancelled"));
        std::ifstream in(dir / "report.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), pressedAt + 1);  // the date, and a line up to the one in hand
        for (std::size_t i = 1; i < pressedAt; ++i) EXPECT_NE(lines[i], symbols_.stored[i] + ",0");
        StoreReader reader(prompt_);
        ASSERT_EQ(reader.Open(dir), Result::Ok);
        for (std::size_t i = 1; i < 60; ++i) {
            ASSERT_EQ(reader.OpenPriceFileBySymbol(symbols_.stored[i]), Result::Ok);
            EXPECT_EQ(reader.GetRemainingBars() == 0, i > pressedAt || pressedAt == 1)
                << symbols_.stored[i];
        }
        reader.Close();
    }
}

// A cancel pressed while the rebuild that adjusted prices call for is on its
// way does not stop it: the bars the update wrote never stand on unadjusted
// ones.
TEST_F(RequestsInFlightTest, CancelNeverStopsTheRebuildOfAdjustedPrices) {
    const std::filesystem::path dir = dirs_[0].Path();
    MakeDirectory(dir, {"SPY"});
    // First SPY's history as it stood before its dividends: closes unadjusted.
    TempDir unadjusted;
    {
        std::ifstream in(DemoDataDir() / "SPY.csv");
        std::ofstream out(unadjusted / "SPY.csv");
        for (std::string line; std::getline(in, line);) {
            const std::size_t adjusted = line.rfind(',');
            const std::size_t close = line.rfind(',', line.rfind(',', adjusted - 1) - 1);
            const std::string closeText =
                line.substr(close + 1, line.find(',', close + 1) - close - 1);
            out << (line.starts_with("Date") ? line : line.substr(0, adjusted + 1) + closeText)
                << '\n';
        }
    }
    const auto download = [&](const std::filesystem::path& data, std::int32_t start,
                              std::int32_t end, Progress& window) {
        GatewayProcess gateway(data, {"--today", "20131107", "--delay-ms", "300"});
        const std::string url = gateway.BaseUrl();
        RecordingPrompt prompt;
        CDownloader downloader(http_, prompt, clock_, pump_, {url, url, url}, dir / "report.txt");
        downloader.SetRequestsInFlight(4);
        // Long enough a list for the run to show its window, and heed its cancel;
        // the later symbols are not in the directory, and are never reached.
        std::string list = "SPY";
        for (int i = 0; i < 50; ++i) list += " LATER" + std::to_string(i);
        (void)downloader.RunScheduledDownload(dir, list, start, end, Periodicity::Daily, window);
    };
    CancellingWindow untouched;
    download(unadjusted.Path(), 20100101, 20101231, untouched);
    // Now the adjusted closes differ from the closes: the update of 2011 calls
    // for a rebuild from the first stored day, 4 January 2010.
    http_.urls.clear();
    CancellingWindow window;
    window.pressing = [&] { return http_.Asked("&a=00&b=04&c=2010&"); };
    download(DemoDataDir(), 20110601, 20111230, window);
    ASSERT_TRUE(http_.Asked("&a=00&b=04&c=2010&"));
    StoreReader reader(prompt_);
    ASSERT_EQ(reader.Open(dir), Result::Ok);
    std::vector<PriceBar> bars;
    ASSERT_EQ(reader.ReadBarsBySymbol("SPY", bars), Result::Ok);
    reader.Close();
    ASSERT_EQ(bars.size(), 504u);
    EXPECT_NEAR(bars.front().close, 107.26, 1e-4);  // the adjusted close of 4 January 2010
}

}  // namespace
}  // namespace corvane::test
