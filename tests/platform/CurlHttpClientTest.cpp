/*
 * Exercises CurlHttpClient against real sockets: a closed loopback port, a host under the reserved
 * .invalid domain, and a local gateway process that can delay its answer. Only the refused
 * connection sets couldNotConnect; the failed lookup and the timeout fail without it.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/CurlHttpClient.h"
#include "support/GatewayProcess.h"
#include "support/LoopbackPort.h"

namespace corvane::test {
namespace {

using ::testing::HasSubstr;

TEST(CurlHttpClientTest, ARefusedConnectionIsFlaggedAndKeepsItsTransientWord) {
    const int port = ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    CurlHttpClient http;
    const HttpResult result = http.Get("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.couldNotConnect);
    // The error text keeps the word a caller can look for to treat the failure as passing.
    EXPECT_THAT(result.error, HasSubstr("established"));
}

TEST(CurlHttpClientTest, OtherFailuresAreNotFlagged) {
    CurlHttpClient http;
    const HttpResult unresolved = http.Get("http://quotes.nosuch.invalid/");
    EXPECT_FALSE(unresolved.ok);
    EXPECT_FALSE(unresolved.couldNotConnect);

    GatewayProcess gateway(DemoDataDir(), {"--delay-ms", "1500"});
    ASSERT_TRUE(gateway.Running());
    // The second argument makes this client give up before the gateway's 1500 ms delay ends, while
    // the default client below waits long enough to get the answer.
    CurlHttpClient impatient(true, 1);
    const HttpResult late = impatient.Get(gateway.BaseUrl() + "/updates.asp");
    EXPECT_FALSE(late.ok);
    EXPECT_FALSE(late.couldNotConnect);
    EXPECT_THAT(late.error, HasSubstr("timed out"));

    const HttpResult answered = http.Get(gateway.BaseUrl() + "/updates.asp");
    EXPECT_TRUE(answered.ok) << answered.error;
    EXPECT_FALSE(answered.couldNotConnect);
}

// A proxy set for the user's browsing cannot reach this machine's services:
// the gateway on loopback is asked directly.
TEST(CurlHttpClientTest, LoopbackIsReachedPastAProxy) {
    GatewayProcess gateway(DemoDataDir());
    ASSERT_TRUE(gateway.Running());
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    // Whether no_proxy is empty or names another host, the loopback request must skip the
    // unreachable proxy. The variables are cleared right after each request so later tests see no
    // proxy.
    for (const char* noProxy : {"", "example.com"}) {
        setenv("http_proxy", nowhere.c_str(), 1);
        setenv("no_proxy", noProxy, 1);
        CurlHttpClient http;
        const HttpResult answered = http.Get(gateway.BaseUrl() + "/updates.asp");
        unsetenv("http_proxy");
        unsetenv("no_proxy");
        EXPECT_TRUE(answered.ok) << noProxy << ": " << answered.error;
    }
}

}  // namespace
}  // namespace corvane::test
