#include "GatewayMindingHttpClient.h"

namespace corvane {
namespace {

// "http://127.0.0.1:8470" of "http://127.0.0.1:8470/table.csv?s=MSFT".
std::string BaseOf(const std::string& url) {
    const std::size_t host = url.find("://");
    return url.substr(0, host == std::string::npos ? 0 : url.find('/', host + 3));
}

HttpResult Refused(const std::string& why) {
    HttpResult result;
    result.error = why;
    return result;
}

}  // namespace

GatewayOutcome GatewayMindingHttpClient::BringUp() {
    GatewayOutcome outcome = bringUp_();
    refusal_ = outcome.state == GatewayOutcome::State::WrongSource ? outcome.message : "";
    return outcome;
}

HttpResult GatewayMindingHttpClient::Get(const std::string& url) {
    if (!port_ || LoopbackPort(BaseOf(url)) != port_) return inner_.Get(url);
    if (!refusal_.empty()) return Refused(refusal_);
    HttpResult result = inner_.Get(url);
    if (!result.couldNotConnect) return result;
    const GatewayOutcome outcome = BringUp();
    if (outcome.state == GatewayOutcome::State::Serving) return inner_.Get(url);
    return refusal_.empty() ? result : Refused(refusal_);
}

}  // namespace corvane
