#pragma once

#include <functional>
#include <optional>
#include <string>

#include "download/GatewayStartup.h"
#include "platform/HttpClient.h"

namespace corvane {

// The HTTP client of a program that brings up the bundled gateway. A request
// to the gateway's port that finds nothing listening (the gateway was ended
// or crashed while the program ran) brings it up again and is asked once
// more; while a gateway there serves the other kind of data than the
// settings ask for, requests to it fail with the reason instead of storing
// demo prices as live ones.
class GatewayMindingHttpClient : public HttpClient {
public:
    // port: the gateway's, from the settings (none: requests pass through);
    // bringUp: makes sure the gateway serves, telling the user what keeps it
    // from doing so.
    GatewayMindingHttpClient(HttpClient& inner, std::optional<int> port,
                             std::function<GatewayOutcome()> bringUp)
        : inner_(inner), port_(port), bringUp_(std::move(bringUp)) {}

    // Brings the gateway up; what it finds holds for the requests after.
    GatewayOutcome BringUp();
    // The settings chose another source: the gateway (at `port` now) is
    // judged afresh at the next request.
    void SourceChanged(std::optional<int> port) {
        port_ = port;
        refusal_.clear();
    }
    HttpResult Get(const std::string& url) override;
    // Started requests pass through while the gateway may be used; one that
    // finds nothing listening is asked again with Get, which brings it up.
    std::optional<RequestId> Start(const std::string& url) override;
    HttpResult Await(RequestId id, const std::function<bool()>& waiting) override {
        return inner_.Await(id, waiting);
    }
    void Abandon(RequestId id) override { inner_.Abandon(id); }

private:
    HttpClient& inner_;
    std::optional<int> port_;
    std::function<GatewayOutcome()> bringUp_;
    std::string refusal_;  // why the gateway there is not to be used; empty: it is
};

}  // namespace corvane
