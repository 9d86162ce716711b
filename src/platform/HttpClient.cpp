/*
 * The parts of the HTTP client that need no transport: the cancelled answer, the default Await,
 * and the splitting of bodies and URLs.
 */
#include "platform/HttpClient.h"

namespace corvane {

HttpResult AbandonedResult() {
    HttpResult result;
    result.abandoned = true;
    result.error = "The request was cancelled.";
    return result;
}

// A client that starts nothing has nothing to await.
HttpResult HttpClient::Await(RequestId, const std::function<bool()>&) {
    HttpResult result;
    result.error = "No such request.";
    return result;
}

std::vector<std::string> SplitLines(const std::string& body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::size_t stop = end;
        if (stop > start && body[stop - 1] == '\r') --stop;
        lines.push_back(body.substr(start, stop - start));
        // A final "\n" ends the loop without an empty last line: "a\n" gives {"a"}, while "a\n\n"
        // gives {"a", ""}.
        start = end + 1;
    }
    return lines;
}

std::string ServiceOf(const std::string& url) {
    const std::size_t hostStart = url.find("://");
    // Without a scheme the service ends at the first slash; a URL that has no path is returned
    // whole.
    if (hostStart == std::string::npos) return url.substr(0, url.find('/'));
    return url.substr(0, url.find('/', hostStart + 3));
}

}  // namespace corvane
