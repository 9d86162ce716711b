/*
 * Keeps the requests started ahead for later securities, each tagged with its owner's number and
 * URL. Room and Ask fill this list up to the bound. Get takes a matching entry, starts a request
 * of its own or falls back to a plain request. ForgetThrough and AbandonAll abandon entries no
 * longer needed.
 */
#include "download/RequestsAhead.h"

#include <algorithm>

namespace corvane {

int RequestsAhead::Room(std::size_t inHand) const {
    const bool asked = std::any_of(pending_.begin(), pending_.end(),
                                   [&](const Pending& pending) { return pending.owner == inHand; });
    // With a bound of 4 and two pending, none of them for the security in hand, 4 - 2 - 1 = 1 more
    // may be asked.
    return bound_ - static_cast<int>(pending_.size()) - (asked ? 0 : 1);
}

void RequestsAhead::Ask(std::size_t owner, const std::string& url) {
    if (const std::optional<RequestId> id = http_.Start(url)) pending_.push_back({owner, url, *id});
}

void RequestsAhead::ForgetThrough(std::size_t owner) {
    std::erase_if(pending_, [&](const Pending& pending) {
        // Entries for later securities stay; each dropped entry is abandoned at the client first.
        if (pending.owner > owner) return false;
        http_.Abandon(pending.id);
        return true;
    });
}

void RequestsAhead::AbandonAll() {
    for (const Pending& pending : pending_) http_.Abandon(pending.id);
    pending_.clear();
}

HttpResult RequestsAhead::Get(const std::string& url) {
    if (bound_ == 1) return PlainGet(url);
    const auto asked = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const Pending& pending) { return pending.url == url; });
    if (asked != pending_.end()) {
        const RequestId id = asked->id;
        // Removed before the wait, so ForgetThrough and AbandonAll never abandon a request being
        // answered here.
        pending_.erase(asked);
        return AwaitStarted(id, url);
    }
    const std::optional<RequestId> id = http_.Start(url);
    // When the client cannot start the request, a blocking Get takes its place.
    return id ? AwaitStarted(*id, url) : PlainGet(url);
}

HttpResult RequestsAhead::AwaitStarted(RequestId id, const std::string& url) {
    HttpResult result = http_.Await(id, waiting_);
    // Nothing listened: the plain request is the one that may bring a service
    // up (the bundled gateway) and decides, as it would have alone.
    if (result.couldNotConnect) return PlainGet(url);
    return result;
}

HttpResult RequestsAhead::PlainGet(const std::string& url) {
    blocking_();
    return http_.Get(url);
}

}  // namespace corvane
