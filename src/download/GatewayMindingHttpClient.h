#pragma once

#include <functional>
#include <string>

#include "HttpClient.h"

namespace corvane {

// The HTTP client of a program that brought up the bundled gateway: when a
// request to this machine finds nothing listening (the gateway was ended or
// crashed while the program ran), it brings the gateway up again and asks
// once more.
class GatewayMindingHttpClient : public HttpClient {
public:
    // bringUp: makes sure the gateway serves again; false when it cannot.
    GatewayMindingHttpClient(HttpClient& inner, std::function<bool()> bringUp)
        : inner_(inner), bringUp_(std::move(bringUp)) {}

    HttpResult Get(const std::string& url) override;

private:
    HttpClient& inner_;
    std::function<bool()> bringUp_;
};

}  // namespace corvane
