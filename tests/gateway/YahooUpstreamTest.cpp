/*
 * Tests of the gateway's Yahoo chart upstream. The first part calls ParseChart, LocalDate and
 * YahooSymbol directly on recorded chart answers and hand-made JSON. The rest starts a
 * GatewayProcess whose upstream URL points at a local httplib server. FakeYahoo replays recordings
 * by symbol and can answer 429 on demand, and CrowdedProvider answers slowly and refuses more than
 * six requests at once. Through these servers the tests check history and forex lines, caching of
 * finished windows, retries, the bound on requests in flight, and the redirects that page paths
 * give instead of asking upstream.
 */
#include <gmock/gmock.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "gateway/YahooChart.h"
#include "platform/CurlHttpClient.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

namespace corvane::gateway {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// getline drops a trailing empty field, so a line ending in a comma gives one field fewer.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    return fields;
}

// Recordings keep the whole exchange; only the JSON body of the response is returned.
json Recorded(const std::string& file) {
    std::ifstream in(test::TestDataDir() / "upstream" / file);
    return json::parse(in)["response"]["bodyJson"];
}

// The AAPL answer with two bars in front of its 4:1 split of 31 August 2020.
json AaplAcrossTheSplit() {
    json body = Recorded("chart-AAPL-2020-08-31-to-2020-11-07.json");
    json& result = body["chart"]["result"][0];
    // Inserting b and then a at the front leaves a first, so the two new bars come out in date
    // order.
    auto prepend = [](json& array, const json& a, const json& b) {
        array.insert(array.begin(), b);
        array.insert(array.begin(), a);
    };
    prepend(result["timestamp"], 1598535000, 1598621400);  // 27 and 28 August, 09:30 New York
    json& quote = result["indicators"]["quote"][0];
    // The prices 125 and 124.5 are on the post-split scale, so the parser must multiply them by 4
    // to give what was traded.
    for (const char* field : {"open", "high", "low", "close"}) prepend(quote[field], 125.0, 124.5);
    prepend(quote["volume"], 400000000, 300000000);
    prepend(result["indicators"]["adjclose"][0]["adjclose"], 122.0, 121.5);
    return body;
}

TEST(YahooChartTest, SplitsAreUndoneForTheTradedPrices) {
    // The recording's bars plus the two put in front make 51.
    const auto chart = ParseChart(AaplAcrossTheSplit().dump());
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->bars.size(), 51u);
    EXPECT_EQ(chart->bars[0].date, 20200827);
    EXPECT_DOUBLE_EQ(chart->bars[0].close, 500.0);  // 125 x 4, as traded before the split
    // The volume is divided by the same 4 (400000000 / 4 = 100000000), while the adjusted close
    // keeps the 122 given.
    EXPECT_DOUBLE_EQ(chart->bars[0].volume, 100000000);
    EXPECT_DOUBLE_EQ(chart->bars[0].adjClose, 122.0);
    EXPECT_EQ(chart->bars[2].date, 20200831);  // the split day trades at the new scale
    EXPECT_NEAR(chart->bars[2].close, 129.04, 0.01);
}

TEST(YahooChartTest, LocalDatesOfTheExchange) {
    const auto wsu = ParseChart(Recorded("chart-WSU.DE-2023-08-04-to-2023-08-09.json").dump());
    ASSERT_TRUE(wsu && !wsu->bars.empty());
    EXPECT_EQ(wsu->timezone, "Europe/Berlin");
    EXPECT_EQ(wsu->bars.front().date, 20230804);
    const auto fx = ParseChart(Recorded("chart-EURUSD=X-2020-01-01-to-2020-01-03.json").dump());
    ASSERT_TRUE(fx && !fx->bars.empty());
    EXPECT_EQ(fx->bars.front().date, 20200101);
    // 1598880600 is four days after the 27 August 09:30 New York stamp, so 31 August 09:30;
    // fourteen hours earlier is 19:30 on 30 August there.
    EXPECT_EQ(LocalDate(1598880600, "America/New_York"), 20200831);
    EXPECT_EQ(LocalDate(1598880600 - 14 * 3600, "America/New_York"), 20200830);
}

// Each text must give either no chart or a chart with no bars, and none may throw. The texts cover
// not-JSON input, the wrong type at each level, a numeric time zone, timestamps beyond any date,
// and split fields given as text.
TEST(YahooChartTest, AnswersOfTheWrongShapeNeverThrow) {
    for (
        const char* text :
        {"", "[]", R"({"chart":[]})", R"({"chart":{"result":[{"meta":[],"timestamp":{}}]}})",
         R"({"chart":{"result":[{"meta":{"exchangeTimezoneName":7},"timestamp":[1e300, 4611686018427387904],
             "indicators":{"quote":[{"open":[1,1],"high":[1,1],"low":[1,1],"close":[1,1]}]},
             "events":{"splits":{"x":{"date":"soon","numerator":"4"}}}}]}})"}) {
        const auto chart = ParseChart(text);
        if (chart) {
            EXPECT_TRUE(chart->bars.empty()) << text;
        }
    }
}

TEST(YahooChartTest, SymbolsAsYahooSpellsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"brk.b", "BRK-B"}, {"VOD.L", "VOD.L"}, {"WSU.DE", "WSU.DE"},     {"ENI.MI", "ENI.MI"},
        {"^GSPC", "^GSPC"}, {"MSFT", "MSFT"},   {"EURUSD=X", "EURUSD=X"},
    };
    // Lower-case letters are raised. In brk.b the dot becomes a dash, while VOD.L, WSU.DE and
    // ENI.MI keep theirs.
    for (const auto& [given, yahoo] : cases) EXPECT_EQ(YahooSymbol(given), yahoo) << given;
}

// The store holds a currency pair as a symbol with "$", the pair its last six characters.
TEST(YahooChartTest, StoresCurrencyPairsAsYahooSpellsThem) {
    // Lower-case pairs are raised and given =X, whether or not text comes before the $.
    EXPECT_EQ(YahooSymbol("$eurusd"), "EURUSD=X");
    EXPECT_EQ(YahooSymbol("FX$GBPJPY"), "GBPJPY=X");
    EXPECT_EQ(YahooPairSymbol("eurgbp"), "EURGBP=X");
}

// Replays recorded answers on loopback, as Yahoo would give them.
class FakeYahoo {
public:
    FakeYahoo() {
        // Bodies are keyed by the path segment after /v8/finance/chart/.
        bodies_["AAPL"] = AaplAcrossTheSplit().dump();
        bodies_["MSFT"] =
            Recorded("historical-via-chart-MSFT-dividends-2021-02-01-to-2022-01-31.csv.json")
                .dump();
        bodies_["WSU.DE"] = Recorded("chart-WSU.DE-2023-08-04-to-2023-08-09.json").dump();
        bodies_["QQQ"] = Recorded("chart-QQQ-2020-01-01-to-2020-01-03.json").dump();
        bodies_["EURUSD=X"] = Recorded("chart-EURUSD=X-2020-01-01-to-2020-01-03.json").dump();
        server_.Get(R"(/v8/finance/chart/(.+))", [this](const httplib::Request& request,
                                                        httplib::Response& response) {
            ++requests;
            // Only period2 is kept, the end of the window the gateway asked for; a request without
            // it leaves an empty string.
            lastQuery = request.params.count("period2") ? request.get_param_value("period2") : "";
            const std::string symbol = request.matches[1];
            // While busyLeft is above zero, each BUSY request takes one off and is refused with
            // 429; after that, BUSY is answered with QQQ's body.
            if (symbol == "BUSY" && busyLeft-- > 0) {
                response.status = 429;
                response.set_content("Too Many Requests", "text/plain");
                return;
            }
            const auto found = bodies_.find(symbol == "BUSY" ? "QQQ" : symbol);
            // Any other symbol gets a 404 with a JSON error body.
            if (found == bodies_.end()) {
                response.status = 404;
                response.set_content(
                    R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found"}}})",
                    "application/json");
                return;
            }
            response.set_content(found->second, "application/json");
        });
        // The port is bound before the thread starts, so Url() is valid as soon as the constructor
        // returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeYahoo() {
        // stop must come before join, since listen_after_bind returns only once the server has
        // stopped.
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // requests counts every chart request, refused ones included; a test sets busyLeft to make the
    // next BUSY requests fail.
    std::atomic<int> requests{0};
    std::atomic<int> busyLeft{0};
    std::string lastQuery;

private:
    std::map<std::string, std::string> bodies_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class YahooUpstreamTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so fake_ and cache_ exist before the gateway is
    // given their URL and path, and the gateway is destroyed before the fake server stops. A 1 ms
    // backoff and two retries keep refused requests quick.
    YahooUpstreamTest()
        : gateway_(test::DemoDataDir(),
                   {"--upstream", "yahoo", "--upstream-url", fake_.Url(), "--cache-dir",
                    (cache_ / "c").string(), "--today", "20250301", "--upstream-backoff-ms", "1",
                    "--upstream-retries", "2"}) {}

    // Requests go to the gateway, never straight to the fake.
    HttpResult Get(const std::string& pathAndQuery) {
        return http_.Get(gateway_.BaseUrl() + pathAndQuery);
    }

    FakeYahoo fake_;
    test::TempDir cache_;
    test::GatewayProcess gateway_;
    CurlHttpClient http_;
};

TEST_F(YahooUpstreamTest, HistoryWithTradedClosesAndACacheForFinishedWindows) {
    // Months count from zero, so the window is 27 August to 6 November 2020, long finished by the
    // --today of 1 March 2025.
    const std::string window =
        "/table.csv?s=AAPL&a=07&b=27&c=2020&d=10&e=06&f=2020&g=d&ignore=.csv";
    const HttpResult first = Get(window);
    ASSERT_TRUE(first.ok) << first.error;
    // The header plus 51 bars.
    ASSERT_EQ(first.lines.size(), 52u);
    EXPECT_EQ(first.lines[0], "Date,Open,High,Low,Close,Volume,Adj Close");
    EXPECT_THAT(first.lines[1], HasSubstr("2020-11-06,"));
    // Rows are newest first, so the last is 27 August, with the traded close 500, volume 100000000
    // and the upstream adjusted close 122.
    EXPECT_EQ(first.lines.back(), "2020-08-27,500,500,500,500,100000000,122");
    // The request count is taken before the repeat, so the check after it shows whether the repeat
    // reached the fake.
    const int asked = fake_.requests;
    EXPECT_EQ(Get(window).lines, first.lines);
    EXPECT_EQ(fake_.requests, asked);  // answered from the cache
}

TEST_F(YahooUpstreamTest, DividendsDottedSymbolsAndTheExclusiveEnd) {
    const HttpResult msft = Get("/table.csv?s=MSFT&a=01&b=01&c=2021&d=00&e=31&f=2022&g=d");
    ASSERT_TRUE(msft.ok);
    bool differs = false;
    // Row 0 is the header.
    for (std::size_t i = 1; i < msft.lines.size(); ++i) {
        const std::vector<std::string> fields = SplitFields(msft.lines[i]);
        ASSERT_EQ(fields.size(), 7u);
        differs = differs || fields[4] != fields[6];  // close and adjusted close
    }
    // At least one bar in the dividend year must have an adjusted close that differs from its
    // close.
    EXPECT_TRUE(differs);
    const HttpResult wsu =
        Get("/table.csv?s=wsu.de&a=07&b=04&c=2023&d=07&e=09&f=2023&g=d&z=200&y=0");
    ASSERT_TRUE(wsu.ok);
    EXPECT_THAT(wsu.lines.back(), HasSubstr("2023-08-04,"));
    // A one-day window, 2 January 2020, gives the header and one bar.
    const HttpResult qqq = Get("/table.csv?s=QQQ&a=00&b=02&c=2020&d=00&e=02&f=2020&g=d");
    ASSERT_EQ(qqq.lines.size(), 2u);
    EXPECT_THAT(qqq.lines[1], HasSubstr("2020-01-02,"));
    // period2 is exclusive: the request reaches past the last day wanted.
    EXPECT_GE(std::stoll(fake_.lastQuery), 1577923200 + 86400);
}

TEST_F(YahooUpstreamTest, CurrencyPairThroughTheForexPath) {
    // Months count from zero again, so the window is 1 to 3 January 2020, with the pair given in
    // f.
    const HttpResult fx =
        Get("/FOREXQUOTE.txt?d=d&m=5&em=83&p=8&df=01&mf=00&yf=2020&dt=03&mt=00&yt=2020&f=EURUSD");
    ASSERT_TRUE(fx.ok);
    ASSERT_FALSE(fx.lines.empty());
    EXPECT_THAT(fx.lines[0], HasSubstr("EURUSD,D,20200101,000000,"));
    // The line ends in a volume of 0.
    EXPECT_TRUE(fx.lines[0].ends_with(",0"));
}

// Odd dates in a query give an answer; a window that ends before it starts is
// answered empty without asking upstream.
TEST_F(YahooUpstreamTest, OddDatesInAQuery) {
    // Year 999999 puts the window's start after its end, so only the header comes back and the
    // fake sees no request.
    const HttpResult empty = Get("/table.csv?s=AAPL&a=00&b=01&c=999999&g=d");
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_THAT(empty.lines, ::testing::ElementsAre("Date,Open,High,Low,Close,Volume,Adj Close"));
    EXPECT_EQ(fake_.requests, 0);
    for (const char* query : {"c=2020&d=99&e=99&f=2147483647", "c=-2147483648&a=-1&b=99",
                              "c=soon&f=2020&d=-7", "yf=-5&yt=999999&f=EURUSD"}) {
        // Queries starting with y are forex queries and go to the forex path; the others ask for
        // AAPL's history.
        const std::string path = query[0] == 'y' ? "/FOREXQUOTE.txt?" : "/table.csv?s=AAPL&";
        const HttpResult answer = Get(path + query);
        EXPECT_TRUE(answer.ok) << query << " " << answer.error;
    }
}

TEST_F(YahooUpstreamTest, UnknownSymbolAndRateLimits) {
    // The fake's 404 reaches the client as a successful answer with a Not Found line.
    const HttpResult unknown = Get("/table.csv?s=NOSUCH&a=00&b=01&c=2020&d=00&e=31&f=2020&g=d");
    ASSERT_TRUE(unknown.ok);
    EXPECT_THAT(unknown.lines, ::testing::Contains(HasSubstr("Not Found")));
    // One refusal, then success on the first of the two retries allowed.
    fake_.busyLeft = 1;
    const HttpResult patient = Get("/table.csv?s=BUSY&a=00&b=02&c=2020&d=00&e=02&f=2020&g=d");
    EXPECT_TRUE(patient.ok) << patient.error;
    // More refusals than retries, so the gateway gives up and passes the provider's text on.
    fake_.busyLeft = 100;
    // Asking for 2021 instead of 2020 keeps this request apart from the window the previous
    // request fetched.
    const HttpResult refused = Get("/table.csv?s=BUSY&a=00&b=02&c=2021&d=00&e=02&f=2021&g=d");
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.error, HasSubstr("Too Many Requests"));
}

// A provider that answers after a quarter of a second and refuses more than
// six requests at once with 429 and a Retry-After of one second.
class CrowdedProvider {
public:
    CrowdedProvider() : body_(Recorded("chart-QQQ-2020-01-01-to-2020-01-03.json").dump()) {
        // A pool of 32 threads lets all 32 clients' requests be in the handler at once, so any
        // limit seen comes from the gateway and not from this server.
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.Get(R"(/v8/finance/chart/(.+))",
                    [this](const httplib::Request&, httplib::Response& response) {
                        {
                            const std::lock_guard lock(mutex_);
                            // Arrivals are pushed from many server threads, hence the mutex.
                            arrivals.push_back(std::chrono::steady_clock::now());
                        }
                        const int now = ++inFlight_;
                        int most = mostAtOnce.load();
                        // compare_exchange_weak reloads most when it fails, so the loop ends once
                        // the stored maximum is at least now.
                        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
                        }
                        if (now > 6) {
                            // Only the first refusal's time is kept; the test measures arrivals
                            // against it.
                            if (++refused == 1) firstRefusal = std::chrono::steady_clock::now();
                            response.status = 429;
                            response.set_header("Retry-After", "1");
                            response.set_content("Too Many Requests", "text/plain");
                        } else {
                            // The quarter second keeps requests overlapping long enough for the
                            // bound to be reached.
                            std::this_thread::sleep_for(std::chrono::milliseconds(250));
                            response.set_content(body_, "application/json");
                        }
                        // Both branches end here, so the count drops for refused and served
                        // requests alike.
                        --inFlight_;
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~CrowdedProvider() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::atomic<int> mostAtOnce{0};
    std::atomic<int> refused{0};
    std::chrono::steady_clock::time_point firstRefusal;
    std::vector<std::chrono::steady_clock::time_point> arrivals;

private:
    std::mutex mutex_;
    std::string body_;
    std::atomic<int> inFlight_{0};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Thirty-two clients at once, each asking another symbol: the gateway's bound
// keeps the provider within what it takes, and a bound past it meets
// refusals that hold every request back and are asked again, never failed.
TEST(UpstreamPaceTest, ABoundedPoolAndASharedPaceGetEveryAnswer) {
    // A bound of 4 stays within the provider's six, while a bound of 16 goes past it and must meet
    // refusals.
    for (const char* inFlight : {"4", "16"}) {
        SCOPED_TRACE(inFlight);
        CrowdedProvider provider;
        test::TempDir cache;
        test::GatewayProcess gateway(
            test::DemoDataDir(),
            {"--upstream", "yahoo", "--upstream-url", provider.Url(), "--cache-dir",
             cache.Path().string(), "--today", "20250301", "--upstream-in-flight", inFlight,
             // Sixteen at once meet a refusal in each of up to six rounds of
             // six answers: retries enough for the last, however slow the machine.
             "--upstream-backoff-ms", "1000", "--upstream-retries", "10"});
        std::vector<HttpResult> answers(32);
        std::vector<std::thread> clients;
        // Each client asks for a different symbol, S0 to S31, so no answer can come from another
        // client's request. The provider answers every symbol with QQQ's body, one bar on 2
        // January 2020. Each thread writes only its own slot of answers.
        for (std::size_t i = 0; i < answers.size(); ++i)
            clients.emplace_back([&, i] {
                CurlHttpClient http;
                answers[i] = http.Get(gateway.BaseUrl() + "/table.csv?s=S" + std::to_string(i) +
                                      "&a=00&b=02&c=2020&d=00&e=02&f=2020&g=d");
            });
        for (std::thread& client : clients) client.join();
        for (const HttpResult& answer : answers) {
            EXPECT_TRUE(answer.ok) << answer.error;
            ASSERT_EQ(answer.lines.size(), 2u);
            EXPECT_THAT(answer.lines[1], HasSubstr("2020-01-02,"));
        }
        if (std::string(inFlight) == "4") {
            // Four at once never reach the provider's limit, so none is refused.
            EXPECT_LE(provider.mostAtOnce, 4);
            EXPECT_EQ(provider.refused, 0);
        } else {
            ASSERT_GT(provider.refused, 0);
            // The refusal's second holds back every request the gateway has
            // not sent yet: until it is over the provider sees only requests
            // that were on their way, at most one from each of the sixteen
            // places, however late a loaded machine lets them arrive.
            const auto held = std::count_if(provider.arrivals.begin(), provider.arrivals.end(),
                                            [&](const auto& arrival) {
                                                // The window stops at 900 ms, leaving a margin
                                                // before the one second of Retry-After is over.
                                                const auto after = arrival - provider.firstRefusal;
                                                return after > std::chrono::milliseconds(0) &&
                                                       after < std::chrono::milliseconds(900);
                                            });
            EXPECT_LE(held, 16);
        }
    }
}

// The head of an answer as it crossed the wire: httplib's client decodes a
// Location header before handing it over.
std::string RawHead(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const timeval bound{5, 0};
    // The receive timeout bounds each recv to five seconds, so a server that never closes cannot
    // hang the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL makes a send to a closed socket fail with an error instead of raising
        // SIGPIPE.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    // The cut keeps the CRLF that ends the last header, so every header line, the last one
    // included, can be matched as \r\n...\r\n.
    return answer.substr(0, answer.find("\r\n\r\n") + 2);
}

// The chart and statistics pages are the provider's own: the browser is sent
// there with the symbol spelled as for the chart API, and upstream is not asked.
TEST_F(YahooUpstreamTest, PagesRedirectToTheProvidersOwn) {
    // Symbols are upper-cased and spelled as YahooSymbol gives them: ^ is percent-encoded in the
    // path and $EURUSD becomes EURUSD=X. In the last case the slash, ?, CR and LF are encoded, so
    // nothing splits into a header of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"/q/ta?s=brk.b&t=6m&l=on&z=m&q=b&p=e20,m50,m200&a=m26-12-9,ss&c=",
         "https://finance.yahoo.com/chart/BRK-B"},
        {"/q/ks?s=brk.b", "https://finance.yahoo.com/quote/BRK-B/key-statistics"},
        {"/q/ta?s=%5EGSPC", "https://finance.yahoo.com/chart/%5EGSPC"},
        {"/q/ks?s=vod.l", "https://finance.yahoo.com/quote/VOD.L/key-statistics"},
        {"/q/ta?s=%24EURUSD", "https://finance.yahoo.com/chart/EURUSD=X"},
        // Whatever the symbol holds stays inside the one path segment and header.
        {"/q/ks?s=a%2Fb%3Fc%0D%0ASet-Cookie%3A%20x",
         "https://finance.yahoo.com/quote/A%2FB%3FC%0D%0ASET-COOKIE%3A%20X/key-statistics"},
    };
    for (const auto& [path, location] : cases) {
        const std::string head = RawHead(gateway_.Port(), path);
        EXPECT_TRUE(head.starts_with("HTTP/1.1 302 ")) << head;
        EXPECT_THAT(head, HasSubstr("\r\nLocation: " + std::string(location) + "\r\n"));
        // A header of its own would start a line with the upper-cased name.
        EXPECT_THAT(head, Not(HasSubstr("\nSET-COOKIE"))) << path;
    }
    httplib::Client client("127.0.0.1", gateway_.Port());
    const auto empty = client.Get("/q/ta?s=");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 404);
    // No request in this test, pages included, reached the fake.
    EXPECT_EQ(fake_.requests, 0);
}

}  // namespace
}  // namespace corvane::gateway
