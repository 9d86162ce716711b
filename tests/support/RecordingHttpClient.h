#pragma once

#include <functional>

#include <string>
#include <vector>

#include "platform/CurlHttpClient.h"

namespace corvane::test {

// Real HTTP, with every requested URL noted.
class RecordingHttpClient : public HttpClient {
public:
    explicit RecordingHttpClient(long timeoutSeconds = 60) : curl_(true, timeoutSeconds) {}
    HttpResult Get(const std::string& url) override {
        urls.push_back(url);
        if (onRequest) onRequest(url);
        return curl_.Get(url);
    }
    int CountOf(const std::string& path) const {
        int count = 0;
        for (const auto& url : urls) count += url.find(path) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> urls;
    // Called as each request goes out: what another program does meanwhile.
    std::function<void(const std::string&)> onRequest;

private:
    CurlHttpClient curl_;
};

}  // namespace corvane::test
