// The bundled gateway shared by the programs that use it: it serves each of
// them until the last lets go, whichever started it.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "download/FetchSession.h"
#include "download/GatewayMindingHttpClient.h"
#include "download/GatewayStartup.h"
#include "download/ServiceSettings.h"
#include "platform/BundledGateway.h"
#include "platform/CurlHttpClient.h"
#include "platform/InMemorySettingsStore.h"
#include "support/GatewayProcess.h"
#include "support/LoopbackPort.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
constexpr GatewayOutcome::State kServing = GatewayOutcome::State::Serving;

TEST(LoopbackPortTest, OnlyAnExplicitPortOnThisMachine) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"http://127.0.0.1:8470", 8470},           {"http://localhost:9000/", 9000},
        {"http://127.0.0.1", std::nullopt},        {"http://127.0.0.1:0", std::nullopt},
        {"http://127.0.0.1:65536", std::nullopt},  {"http://127.0.0.1:84x0", std::nullopt},
        {"http://example.com:8470", std::nullopt}, {"https://127.0.0.1:8470", std::nullopt},
    };
    for (const auto& [url, port] : cases) EXPECT_EQ(LoopbackPort(url), port) << url;
}

class GatewayStartupTest : public ::testing::Test {
protected:
    GatewayStartupTest() {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_);
        for (const char* key : {"HistoryUrl", "QuoteUrl", "ForexUrl", "MakerUrl"})
            settings_.WriteString(kServicesSection, key, url);
        settings_.WriteString(kServicesSection, "Source", "demo");
    }

    GatewayOutcome Use(BundledGateway& gateway) {
        CurlHttpClient probe(false, 5);
        return EnsureBundledGateway(settings_, probe, CORVANE_GATEWAY_PATH,
                                    fs::path(CORVANE_SHARE_DIR), run_.Path(), gateway);
    }

    bool Answers() {
        CurlHttpClient http(false, 5);
        return http.Get("http://127.0.0.1:" + std::to_string(port_) + "/corvane.htm").ok;
    }

    // The gateway notices within a tenth of a second that nobody uses it.
    bool StopsWithin(std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (Answers()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    const int port_ = ClosedLoopbackPort();
    InMemorySettingsStore settings_;
    TempDir run_;
};

// The program that started the gateway ends first: the one that found it
// running keeps it; once that one lets go too, the gateway ends.
TEST_F(GatewayStartupTest, ServesEveryUserUntilTheLastLetsGo) {
    auto starter = std::make_unique<BundledGateway>();
    ASSERT_EQ(Use(*starter).state, kServing);
    ASSERT_TRUE(Answers());
    auto later = std::make_unique<BundledGateway>();
    ASSERT_EQ(Use(*later).state, kServing);

    starter.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Answers());
    later.reset();
    EXPECT_TRUE(StopsWithin(std::chrono::seconds(3)));

    // A program that comes afterwards starts a gateway of its own.
    BundledGateway next;
    EXPECT_EQ(Use(next).state, kServing);
    EXPECT_TRUE(Answers());
}

// The gateway ended while the program ran: the next request brings it up
// again and is answered.
TEST_F(GatewayStartupTest, AGatewayThatEndedIsBroughtUpAgainWhenNextAsked) {
    auto first = std::make_unique<BundledGateway>();
    ASSERT_EQ(Use(*first).state, kServing);
    first.reset();
    ASSERT_TRUE(StopsWithin(std::chrono::seconds(3)));

    BundledGateway gateway;
    int bringUps = 0;
    CurlHttpClient http;
    GatewayMindingHttpClient minding(http, port_, [&] {
        ++bringUps;
        return Use(gateway);
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    const HttpResult answer = minding.Get(base + "/table.csv?s=MSFT");
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(bringUps, 1);
    EXPECT_TRUE(minding.Get(base + "/updates.asp").ok);
    EXPECT_EQ(bringUps, 1);

    // Another machine's service that cannot be reached is none of its business.
    const HttpResult elsewhere = minding.Get("http://quotes.nosuch.invalid/table.csv");
    EXPECT_FALSE(elsewhere.ok);
    EXPECT_EQ(bringUps, 1);
}

// Links planted where the log and the users' lock go are never written
// through: a linked log is not kept, a linked lock keeps the gateway down.
TEST_F(GatewayStartupTest, ItsLogAndLockAreNeverOpenedThroughALink) {
    const fs::path victim = run_ / "victim";
    std::ofstream(victim) << "precious\n";
    const std::string name = "gateway-" + std::to_string(port_);
    fs::create_symlink(victim, run_ / (name + ".log"));
    {
        BundledGateway gateway;
        EXPECT_EQ(Use(gateway).state, kServing);
    }
    ASSERT_TRUE(StopsWithin(std::chrono::seconds(3)));
    fs::remove(run_ / (name + ".users"));
    fs::create_symlink(victim, run_ / (name + ".users"));
    BundledGateway gateway;
    const GatewayOutcome outcome = Use(gateway);
    EXPECT_EQ(outcome.state, GatewayOutcome::State::Unavailable);
    EXPECT_THAT(outcome.message, HasSubstr("cannot be shared"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious\n");
}

// A gateway that ends before it listens is told with its own last words,
// whatever order its end and the closing of its output come in.
TEST_F(GatewayStartupTest, AGatewayThatCannotStartSaysWhy) {
    settings_.WriteString(kServicesSection, "Source", "demo");
    BundledGateway gateway;
    CurlHttpClient probe(false, 5);
    const GatewayOutcome outcome = EnsureBundledGateway(settings_, probe, CORVANE_GATEWAY_PATH,
                                                        run_ / "no-share", run_.Path(), gateway);
    EXPECT_EQ(outcome.state, GatewayOutcome::State::Unavailable);
    EXPECT_THAT(outcome.message, HasSubstr("ended with exit status 1 before it listened"));
    EXPECT_THAT(outcome.message, HasSubstr("cannot read the data folder"));
    EXPECT_THAT(
        outcome.message,
        HasSubstr("Downloads from http://127.0.0.1:" + std::to_string(port_) + " will fail"));
}

// A gateway serving the demo replay is never used for live quotes, nor a
// live one for the demo: requests to it fail with the reason.
TEST_F(GatewayStartupTest, AGatewayServingTheOtherDataIsNotUsed) {
    const std::pair<const char*, const char*> cases[] = {{"demo", "live"}, {"yahoo", "demo"}};
    for (const auto& [mode, source] : cases) {
        GatewayProcess other(DemoDataDir(), {"--upstream", mode});
        ASSERT_TRUE(other.Running());
        for (const char* key : {"HistoryUrl", "QuoteUrl", "ForexUrl", "MakerUrl"})
            settings_.WriteString(kServicesSection, key, other.BaseUrl());
        settings_.WriteString(kServicesSection, "Source", source);
        BundledGateway gateway;
        CurlHttpClient http;
        GatewayMindingHttpClient minding(http, other.Port(), [&] {
            CurlHttpClient probe(false, 5);
            return EnsureBundledGateway(settings_, probe, CORVANE_GATEWAY_PATH,
                                        fs::path(CORVANE_SHARE_DIR), run_.Path(), gateway);
        });
        const GatewayOutcome outcome = minding.BringUp();
        EXPECT_EQ(outcome.state, GatewayOutcome::State::WrongSource) << mode;
        const HttpResult answer = minding.Get(other.BaseUrl() + "/table.csv?s=AAPL");
        EXPECT_FALSE(answer.ok) << mode;
        EXPECT_EQ(answer.error, outcome.message);
        EXPECT_FALSE(IsTransientError(answer.error)) << "it must not be asked again";
    }
}

}  // namespace
}  // namespace corvane::test
