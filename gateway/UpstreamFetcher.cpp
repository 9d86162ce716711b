/*
 * Fetches paths below one base URL through libcurl, with one pace shared by all threads. Get first
 * reads a cached copy when the caller marks the answer final. Otherwise it loops over FetchInTurn,
 * which waits under mutex_ for a free place and for resumeAt_ to pass. A refused reply calls
 * HoldBack, which moves resumeAt_ forward for every thread, before the next try. Fetch does one
 * blocking transfer, with Append collecting the body and ReadHeader noting Retry-After. A final
 * answer with status 200 is stored by KeepInCache under a hash of base URL plus path.
 */
#include "gateway/UpstreamFetcher.h"

#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

namespace corvane::gateway {
namespace {

constexpr const char* kBrowserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// This is the libcurl write callback, and body is the Reply's string set by CURLOPT_WRITEDATA.
// Returning the full byte count tells libcurl that everything was taken; any other count aborts
// the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A refusal's Retry-After is believed up to this long; the client gives up
// on an answer after a minute.
constexpr int kMaxRetryAfterSeconds = 30;

// A refusal is either status 429 or that phrase anywhere in the body, so a 200 whose body carries
// the phrase still counts as refused.
bool RateLimited(const UpstreamFetcher::Reply& reply) {
    return reply.status == 429 || reply.body.find("Too Many Requests") != std::string::npos;
}

// Notes a "Retry-After: SECONDS" header line; the date form is left to the backoff.
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* reply) {
    // libcurl calls this once per header line, including the status line and the blank line at the
    // end. The data is not NUL-terminated and still carries its CRLF.
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "retry-after:";
    // Only the header's characters are lowered, so kName must stay in lower case. The strict '>'
    // requires at least one character after the colon.
    if (line.size() > kName.size() &&
        std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        int seconds = 0;
        const char* begin = line.data() + kName.size();
        while (begin < line.data() + line.size() && *begin == ' ') ++begin;
        // from_chars stops at the trailing CR, so "Retry-After: 120" reads 120, which the cap then
        // cuts to 30. An HTTP-date, or a number past int range, fails to parse and leaves the
        // field empty.
        const auto [end, error] = std::from_chars(begin, line.data() + line.size(), seconds);
        if (error == std::errc() && seconds >= 0)
            static_cast<UpstreamFetcher::Reply*>(reply)->retryAfterSeconds =
                std::min(seconds, kMaxRetryAfterSeconds);
    }
    return size * count;
}

}  // namespace

std::filesystem::path DefaultUpstreamCacheDir() {
    std::filesystem::path base;
    // An empty XDG_CACHE_HOME counts as unset, and the HOME fallback is used instead.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr)
        base = std::filesystem::path(home) / ".cache";
    else
        base = std::filesystem::temp_directory_path();
    return base / "Halbrook Labs" / "Corvane" / "upstream";
}

UpstreamFetcher::UpstreamFetcher(std::string baseUrl, std::filesystem::path cacheDir, int backoffMs,
                                 int maxRetries, int inFlight)
    : baseUrl_(std::move(baseUrl)),
      cacheDir_(std::move(cacheDir)),
      backoffMs_(backoffMs),
      maxRetries_(maxRetries),
      freePlaces_(std::max(inFlight, 1)) {
    // libcurl's global setup has to come before curl_easy_init in Fetch.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

std::filesystem::path UpstreamFetcher::CachePath(const std::string& pathAndQuery) const {
    // A different base URL gives a different name, so two upstreams never share an entry. The name
    // depends on the standard library's std::hash of the string.
    return cacheDir_ /
           (std::to_string(std::hash<std::string>{}(baseUrl_ + pathAndQuery)) + ".json");
}

UpstreamFetcher::Reply UpstreamFetcher::Get(const std::string& pathAndQuery, bool cacheable) {
    const std::filesystem::path cached = CachePath(pathAndQuery);
    if (cacheable) {
        std::ifstream in(cached, std::ios::binary);
        // A cached file is served whole and marked fromCache, without waiting for a place or for
        // the pace. Any file that opens counts as a hit, even an empty one.
        if (in) return {200, std::string(std::istreambuf_iterator<char>(in), {}), "", true, {}};
    }
    Reply reply;
    // attempt counts the tries, so a maxRetries_ of 2 allows at most three fetches. Without a
    // Retry-After the wait doubles each time: a backoffMs_ of 500 waits 500 ms, then 1000 ms.
    for (int attempt = 0;; ++attempt) {
        reply = FetchInTurn(baseUrl_ + pathAndQuery);
        if (!RateLimited(reply) || attempt == maxRetries_) break;
        // HoldBack only moves the shared pace. The wait itself happens in the next FetchInTurn,
        // alongside the requests of every other thread.
        HoldBack(reply.retryAfterSeconds ? std::chrono::seconds(*reply.retryAfterSeconds)
                                         : std::chrono::milliseconds(backoffMs_ << attempt));
    }
    // A refusal that outlasts all the tries is reported as no answer (status 0), the same form
    // callers get when the provider cannot be reached. It is never cached.
    if (RateLimited(reply)) {
        reply.status = 0;
        reply.error =
            "The quote provider refuses more requests for now (Too Many Requests); "
            "try again later.";
    } else if (cacheable && reply.status == 200) {
        KeepInCache(cached, reply.body);
    }
    return reply;
}

UpstreamFetcher::Reply UpstreamFetcher::FetchInTurn(const std::string& url) {
    {
        std::unique_lock lock(mutex_);
        // Both conditions are checked again after every wake, because notify_all wakes all waiters
        // and resumeAt_ can move while a thread waits. When a place is free, the thread sleeps
        // only until the resumeAt_ it read.
        while (freePlaces_ == 0 || std::chrono::steady_clock::now() < resumeAt_) {
            if (freePlaces_ == 0)
                changed_.wait(lock);
            else
                changed_.wait_until(lock, resumeAt_);
        }
        --freePlaces_;
    }
    // The transfer runs outside the lock, so other threads can queue and move the pace in the
    // meantime.
    Reply reply = Fetch(url);
    {
        const std::lock_guard lock(mutex_);
        ++freePlaces_;
    }
    // Wakes the waiters so one of them can take the freed place.
    changed_.notify_all();
    return reply;
}

// A refusal holds every request back, not only the one refused: the provider
// counts them all.
void UpstreamFetcher::HoldBack(std::chrono::milliseconds wait) {
    const std::lock_guard lock(mutex_);
    // max keeps the latest resume time, so a shorter wait from another refusal never brings the
    // pace forward.
    resumeAt_ = std::max(resumeAt_, std::chrono::steady_clock::now() + wait);
}

// Written beside and moved in place, so that a request reading it at the same
// time finds the whole answer or none.
void UpstreamFetcher::KeepInCache(const std::filesystem::path& path,
                                  const std::string& body) const {
    std::error_code error;
    // If the folder cannot be created, the open below fails and the part file is removed.
    std::filesystem::create_directories(cacheDir_, error);
    // Named by process and thread: gateways of one user may share the cache.
    const std::filesystem::path part =
        path.string() + "." + std::to_string(::getpid()) + "." +
        std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    std::ofstream out(part, std::ios::binary);
    out << body;
    // close flushes the stream, so a failed final write shows in the state checked next.
    out.close();
    // A write cut short (a full disk) must never stand as a whole answer.
    if (!out) {
        std::filesystem::remove(part, error);
        return;
    }
    // On POSIX, rename replaces an existing entry in one step, so two writers of the same entry
    // leave one whole copy.
    std::filesystem::rename(part, path, error);
    if (error) std::filesystem::remove(part, error);
}

UpstreamFetcher::Reply UpstreamFetcher::Fetch(const std::string& url) {
    Reply reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        reply.error = "The HTTP client could not be started.";
        return reply;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kBrowserAgent);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    // The limit is 30 s for the whole transfer. NOSIGNAL stops libcurl from using signals for its
    // timeouts, which a process with many threads needs.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty string asks libcurl to offer every encoding it supports and to decode the body
    // before Append sees it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    const CURLcode code = curl_easy_perform(curl);
    // CURLE_OK only means an HTTP answer arrived. Its status, including 404 or 429, is read here
    // and judged by the callers.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
    } else {
        // On a failed transfer, status stays 0 with the reason in error, which is what Get and its
        // callers test for.
        reply.error =
            std::string("The quote provider could not be reached: ") + curl_easy_strerror(code);
    }
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace corvane::gateway
