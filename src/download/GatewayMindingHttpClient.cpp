/*
 * Wraps another HttpClient and watches requests whose URL names the gateway's loopback port. While
 * the last BringUp found a gateway serving the wrong source, those requests fail with that message
 * instead of going out. A Get there that finds nothing listening runs BringUp and, if the gateway
 * then serves, asks once more. Requests to other URLs, or any request when no port is set, pass
 * straight through.
 */
#include "download/GatewayMindingHttpClient.h"

namespace corvane {
namespace {

HttpResult Refused(const std::string& why) {
    HttpResult result;
    result.error = why;
    return result;
}

}  // namespace

GatewayOutcome GatewayMindingHttpClient::BringUp() {
    GatewayOutcome outcome = bringUp_();
    // Only WrongSource leaves a refusal; any other outcome clears it, so later requests go out
    // again.
    refusal_ = outcome.state == GatewayOutcome::State::WrongSource ? outcome.message : "";
    return outcome;
}

HttpResult GatewayMindingHttpClient::Get(const std::string& url) {
    if (!port_ || LoopbackPort(ServiceOf(url)) != port_) return inner_.Get(url);
    if (!refusal_.empty()) return Refused(refusal_);
    HttpResult result = inner_.Get(url);
    if (!result.couldNotConnect) return result;
    const GatewayOutcome outcome = BringUp();
    if (outcome.state == GatewayOutcome::State::Serving) return inner_.Get(url);
    // When bring-up does not reach Serving, the first connection failure is returned, unless
    // bring-up found a wrong source.
    return refusal_.empty() ? result : Refused(refusal_);
}

std::optional<RequestId> GatewayMindingHttpClient::Start(const std::string& url) {
    const bool toGateway = port_ && LoopbackPort(ServiceOf(url)) == port_;
    if (toGateway && !refusal_.empty()) return std::nullopt;
    return inner_.Start(url);
}

}  // namespace corvane
