/*
 * libcurl serves HttpClient in two ways. Get runs one request at a time on a single easy handle
 * kept for the object's life. Start gives each request its own Transfer, attached to a multi
 * handle made on first use. Await drives every attached transfer until the one asked for is done,
 * TakeFinished detaches what curl reports finished, and Await's answer or Abandon frees the
 * Transfer. Outcome turns either kind of result into an HttpResult, and ErrorText words failures
 * so the fetch layer can tell which to retry.
 */
#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

namespace corvane {
namespace {

// A function-local static of this type in the constructor runs curl_global_init once, when the
// first client is made, and curl_global_cleanup at program exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    // Reporting every byte as taken keeps curl going; a smaller count would make it end the
    // transfer with an error.
    return size * count;
}

// Words the fetch layer looks for to tell a transient failure from a fatal one.
std::string ErrorText(CURLcode code, const char* detail) {
    // curl's own detail when it filled the buffer, else the generic text for the code.
    std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "The operation timed out: " + text;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "The connection with the server was reset: " + text;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return "The server returned an invalid or unrecognized response: " + text;
        case CURLE_COULDNT_CONNECT:
            return "A connection with the server could not be established: " + text;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            // Without curl's detail: a host name may hold any of the words above.
            return "The server name or address could not be resolved.";
        default:
            return text;
    }
}

// The hosts reached without a proxy: those of the environment's no_proxy,
// and always this machine's own, which no proxy can reach for it (the
// bundled gateway listens there).
std::string NoProxyHosts() {
    std::string hosts = "127.0.0.1,localhost,::1";
    // Lowercase is read first: a non-empty no_proxy is used and NO_PROXY is then ignored; "*"
    // alone sends every host past the proxy.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        if (std::string(value) == "*") return "*";
        return hosts + "," + value;
    }
    return hosts;
}

// How long one turn of a wait for started requests sleeps at most before the
// caller's window is looked after again.
constexpr int kTurnMs = 20;

// The answer of a finished transfer, as the caller is to see it.
HttpResult Outcome(CURL* curl, CURLcode code, const std::string& body, const char* detail) {
    HttpResult result;
    if (code != CURLE_OK) {
        result.error = ErrorText(code, detail);
        // Only CURLE_COULDNT_CONNECT sets the flag; a failed name lookup, a time-out or a reset
        // leaves it false.
        result.couldNotConnect = code == CURLE_COULDNT_CONNECT;
        return result;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    // With no newline, find gives npos and the cut stops at 200 characters; a 429 whose body
    // starts "Slow down\n" reads "The server answered with HTTP status 429: Slow down".
    if ((status < 200 || status > 299) && status != 404) {
        // The first line of the answer usually says why.
        const std::string why = body.substr(0, std::min<std::size_t>(body.find('\n'), 200));
        result.error = "The server answered with HTTP status " + std::to_string(status) +
                       (why.empty() ? "." : ": " + why);
        return result;
    }
    result.ok = true;
    result.lines = SplitLines(body);
    return result;
}

}  // namespace

struct CurlHttpClient::Transfer {
    // The Transfer owns its easy handle and cleans it up with itself; the handle may be null,
    // which Start checks.
    CURL* easy = curl_easy_init();
    std::string body;
    char detail[CURL_ERROR_SIZE] = {};
    bool done = false;
    CURLcode code = CURLE_OK;
    ~Transfer() { curl_easy_cleanup(easy); }
};

CurlHttpClient::CurlHttpClient(bool reuseConnections, long timeoutSeconds)
    : reuseConnections_(reuseConnections),
      timeoutSeconds_(timeoutSeconds),
      noProxyHosts_(NoProxyHosts()) {
    static CurlGlobal global;
    // handle_ may stay null if curl cannot make a handle; Get then reports that the client could
    // not be started.
    handle_ = curl_easy_init();
    multi_ = nullptr;
}

// Every started transfer is detached and freed before the multi handle it was attached to is
// cleaned up.
CurlHttpClient::~CurlHttpClient() {
    while (!transfers_.empty()) Abandon(transfers_.begin()->first);
    if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void CurlHttpClient::Configure(void* handle, const std::string& url, std::string& body,
                               char* detail) const {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "MySession");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    // body and detail must outlive the request: Get keeps them on its stack for its one perform,
    // and a Transfer owns its own.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxyHosts_.c_str());
    // Without reuse, each request opens a new connection and does not keep it afterwards.
    if (!reuseConnections_) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
}

HttpResult CurlHttpClient::Get(const std::string& url) {
    CURL* curl = static_cast<CURL*>(handle_);
    if (curl == nullptr) {
        HttpResult result;
        result.error = "The HTTP client could not be started.";
        return result;
    }
    std::string body;
    char detail[CURL_ERROR_SIZE] = {};
    // Reset clears the previous request's options but keeps the handle's open connections, which
    // lets one handle serve a whole run.
    curl_easy_reset(curl);
    Configure(curl, url, body, detail);
    const CURLcode code = curl_easy_perform(curl);
    return Outcome(curl, code, body, detail);
}

std::optional<RequestId> CurlHttpClient::Start(const std::string& url) {
    if (multi_ == nullptr) multi_ = curl_multi_init();
    // The Transfer sits behind a unique_ptr so that the addresses of its body and detail, handed
    // to curl in Configure, stay put when it moves into the map; if a step fails it is freed on
    // return.
    auto transfer = std::make_unique<Transfer>();
    if (multi_ == nullptr || transfer->easy == nullptr) return std::nullopt;
    Configure(transfer->easy, url, transfer->body, transfer->detail);
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy) != CURLM_OK)
        return std::nullopt;
    const RequestId id = nextId_++;
    transfers_.emplace(id, std::move(transfer));
    return id;
}

HttpResult CurlHttpClient::Await(RequestId id, const std::function<bool()>& waiting) {
    const auto found = transfers_.find(id);
    // An id this object never started, or has already answered or abandoned, gets the base class's
    // "No such request." error.
    if (found == transfers_.end()) return HttpClient::Await(id, waiting);
    Transfer& transfer = *found->second;
    CURLM* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        int running = 0;
        // One turn moves every started transfer, not only this one; others that finish keep their
        // answer until they are awaited.
        curl_multi_perform(multi, &running);
        TakeFinished();
        if (transfer.done) break;
        // Waits at most kTurnMs for activity, so waiting is asked about every 20 ms.
        curl_multi_poll(multi, nullptr, 0, kTurnMs, nullptr);
        if (!waiting()) {
            Abandon(id);
            return AbandonedResult();
        }
    }
    HttpResult result = Outcome(transfer.easy, transfer.code, transfer.body, transfer.detail);
    // found is still valid here: within the loop only Abandon erases from the map, and the loop
    // returns right after it.
    transfers_.erase(found);
    return result;
}

// Marks the transfers curl has finished and takes them out of the multi
// handle, so that they use no connection while their answers wait.
void CurlHttpClient::TakeFinished() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        for (auto& [id, transfer] : transfers_) {
            if (transfer->easy != message->easy_handle) continue;
            transfer->done = true;
            transfer->code = message->data.result;
            curl_multi_remove_handle(multi, transfer->easy);
            break;
        }
    }
}

void CurlHttpClient::Abandon(RequestId id) {
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) return;
    // A done transfer was already taken out of the multi handle by TakeFinished, so only an
    // unfinished one is removed here; erasing then frees its easy handle.
    if (!found->second->done)
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), found->second->easy);
    transfers_.erase(found);
}

}  // namespace corvane
