#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace corvane {

// libcurl behind HttpClient. One handle serves every request of the object's
// life, so connections stay alive between the requests of a run; started
// requests share one multi handle, its connections kept alive the same way. The proxy
// comes from the http_proxy, https_proxy and no_proxy environment; this
// machine's own addresses are always reached directly.
class CurlHttpClient : public HttpClient {
public:
    // When reuseConnections is false every request opens a fresh connection.
    explicit CurlHttpClient(bool reuseConnections = true, long timeoutSeconds = 60);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResult Get(const std::string& url) override;
    std::optional<RequestId> Start(const std::string& url) override;
    HttpResult Await(RequestId id, const std::function<bool()>& waiting) override;
    void Abandon(RequestId id) override;

private:
    struct Transfer;
    void Configure(void* handle, const std::string& url, std::string& body, char* detail) const;
    void TakeFinished();

    void* handle_;  // CURL*, kept opaque so that users need no curl headers
    void* multi_;   // CURLM*, made at the first Start
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    RequestId nextId_ = 1;
    bool reuseConnections_;
    long timeoutSeconds_;
    std::string noProxyHosts_;  // as the environment had them when made
};

}  // namespace corvane
