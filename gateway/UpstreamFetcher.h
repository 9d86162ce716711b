#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::gateway {

// GETs from the live service with a browser-like user agent, a bounded
// number of requests in flight at once, and one pace for all of them: a
// "Too Many Requests" answer holds every request back (as long as its
// Retry-After asks, else a backoff growing with the tries) and is asked
// again up to a bound. Answers that cannot change any more are kept in a
// cache folder, which answers at once, outside the bound.
class UpstreamFetcher {
public:
    struct Reply {
        int status = 0;  // 0: no answer (error holds why)
        std::string body;
        std::string error;
        bool fromCache = false;
        std::optional<int> retryAfterSeconds;  // as a refusal asked
    };

    static constexpr int kDefaultInFlight = 4;

    UpstreamFetcher(std::string baseUrl, std::filesystem::path cacheDir, int backoffMs,
                    int maxRetries, int inFlight = kDefaultInFlight);

    // pathAndQuery begins with "/". cacheable: the answer is final (a window
    // that ended before today), so a cached copy serves.
    Reply Get(const std::string& pathAndQuery, bool cacheable);

private:
    Reply Fetch(const std::string& url);
    // Fetch within a place among those in flight, once the pace allows.
    Reply FetchInTurn(const std::string& url);
    void HoldBack(std::chrono::milliseconds wait);
    std::filesystem::path CachePath(const std::string& pathAndQuery) const;
    void KeepInCache(const std::filesystem::path& path, const std::string& body) const;

    std::string baseUrl_;
    std::filesystem::path cacheDir_;
    int backoffMs_;
    int maxRetries_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a place freed, or the pace moved
    int freePlaces_;
    std::chrono::steady_clock::time_point resumeAt_{};
};

// The per-user cache folder: $XDG_CACHE_HOME/Halbrook Labs/Corvane/upstream.
std::filesystem::path DefaultUpstreamCacheDir();

}  // namespace corvane::gateway
