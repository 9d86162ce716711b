#include "GatewayMindingHttpClient.h"

#include "GatewayStartup.h"

namespace corvane {
namespace {

// "http://127.0.0.1:8470" of "http://127.0.0.1:8470/table.csv?s=MSFT".
std::string BaseOf(const std::string& url) {
    const std::size_t host = url.find("://");
    return url.substr(0, host == std::string::npos ? 0 : url.find('/', host + 3));
}

}  // namespace

HttpResult GatewayMindingHttpClient::Get(const std::string& url) {
    HttpResult result = inner_.Get(url);
    if (result.couldNotConnect && LoopbackPort(BaseOf(url)) && bringUp_()) result = inner_.Get(url);
    return result;
}

}  // namespace corvane
