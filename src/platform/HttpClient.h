#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The answer to one GET: the body as lines without their terminators, or the
// error text. A 404 answer is not an error: its body comes back as lines (the
// provider answers an unknown symbol with a "Not Found" page).
struct HttpResult {
    bool ok = false;
    std::vector<std::string> lines;
    std::string error;
    // True when no connection could be made at all: the server refused it, or
    // there was no route to the host. Its error text still says the connection
    // "could not be established"; this flag lets the caller tell it from a
    // time-out or a reset, which happen once a server is there.
    bool couldNotConnect = false;
    int status = 0;  // the HTTP status, once a server answered
    // The caller stopped waiting for it (a cancel): no answer, and nothing to report.
    bool abandoned = false;
};

// A request started to run while its caller does other work.
using RequestId = std::uint64_t;

// GET over HTTP with the user agent "MySession". Error texts carry "timed
// out", "reset", "invalid" or "established" for the failures worth retrying;
// a failed connection carries "established" and sets couldNotConnect.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResult Get(const std::string& url) = 0;

    // Several requests in flight. Start begins a GET and returns at once; no
    // value when the client runs one request at a time. Await gives a started
    // request's answer, moving every started request on meanwhile and calling
    // `waiting` between turns: when that says false the request is abandoned.
    // Abandon drops a started request that will not be awaited.
    virtual std::optional<RequestId> Start(const std::string& /*url*/) { return std::nullopt; }
    virtual HttpResult Await(RequestId id, const std::function<bool()>& waiting);
    virtual void Abandon(RequestId /*id*/) {}
};

// The answer of a request the caller stopped waiting for.
HttpResult AbandonedResult();

// Splits a body into lines at "\n", dropping a "\r" before it; a final line
// without terminator counts, an empty body has no lines.
std::vector<std::string> SplitLines(const std::string& body);

// The service of a request URL, its scheme and host with the port:
// "http://127.0.0.1:8470" of "http://127.0.0.1:8470/table.csv?s=MSFT".
std::string ServiceOf(const std::string& url);

}  // namespace corvane
