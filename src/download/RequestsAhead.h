#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace corvane {

// The requests a run asks ahead of the security in hand, so that up to a
// bound of them are in flight while it merges and writes. A request in hand
// takes the answer of one asked ahead for the same URL; any other goes out
// as it comes. With a bound of 1 nothing is asked ahead and every request is
// the client's plain Get.
class RequestsAhead {
public:
    // waiting: called between turns of a wait; false abandons the wait.
    // blocking: called before a plain request, which has no turns.
    RequestsAhead(
        HttpClient& http, std::function<bool()> waiting, std::function<void()> blocking = [] {})
        : http_(http), waiting_(std::move(waiting)), blocking_(std::move(blocking)) {}
    ~RequestsAhead() { AbandonAll(); }
    RequestsAhead(const RequestsAhead&) = delete;
    RequestsAhead& operator=(const RequestsAhead&) = delete;

    void SetBound(int inFlight) { bound_ = inFlight < 1 ? 1 : inFlight; }
    int Bound() const { return bound_; }
    // How many more may be asked ahead while the security numbered `inHand`
    // is in hand: a place is kept for its request unless one was asked ahead.
    int Room(std::size_t inHand) const;
    // Asks for `url` on behalf of the security numbered `owner` in the run;
    // the caller has looked that there is room.
    void Ask(std::size_t owner, const std::string& url);
    // Drops what was asked for the securities up to `owner`: they are done.
    void ForgetThrough(std::size_t owner);
    void AbandonAll();

    HttpResult Get(const std::string& url);

private:
    struct Pending {
        std::size_t owner;
        std::string url;
        RequestId id;
    };
    HttpResult AwaitStarted(RequestId id, const std::string& url);
    HttpResult PlainGet(const std::string& url);

    HttpClient& http_;
    std::function<bool()> waiting_;
    std::function<void()> blocking_;
    int bound_ = 1;
    std::vector<Pending> pending_;  // in the order asked
};

}  // namespace corvane
