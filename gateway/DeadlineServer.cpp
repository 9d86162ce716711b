/*
 * Replaces the HTTP library's per-connection handling with a stream that buffers reads and bounds
 * each request with whole-request deadlines, on top of the library's per-call timeouts.
 * process_and_close_socket runs the kept-alive loop: it waits for a request with
 * NextRequestArrives, resets the stream's deadlines with BeginRequest, then hands the stream to
 * the library's process_request. The library's listening socket is the shared state that tells the
 * waiting loop the server has stopped. Bind wraps the library's binding and widens the listen
 * backlog.
 */
#include "gateway/DeadlineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace corvane::gateway {
namespace {

using Clock = std::chrono::steady_clock;

// Room for a burst of clients connecting at once (the library listens with 5).
constexpr int kListenBacklog = 1024;

// One connection, read through a buffer (the library reads request lines a
// byte at a time) and bounded by its request's deadlines.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, RequestDeadlines deadlines, std::chrono::milliseconds readTimeout,
                   std::chrono::milliseconds writeTimeout)
        : sock_(sock),
          deadlines_(deadlines),
          readTimeout_(readTimeout),
          writeTimeout_(writeTimeout) {}

    // A request begins: it must arrive within the read deadline, and its
    // answer, once the first byte is written, leave within the write deadline.
    void BeginRequest() {
        readBy_ = Clock::now() + deadlines_.read;
        writeBy_.reset();
    }

    bool is_readable() const override {
        // Bytes still in the buffer count as readable without polling, so data already received is
        // served without waiting on the socket.
        return used_ < filled_ || Wait(POLLIN, readTimeout_, readBy_);
    }
    bool is_writable() const override {
        // Before the first write of an answer, a full write deadline counted from now applies.
        return Wait(POLLOUT, writeTimeout_, writeBy_.value_or(Clock::now() + deadlines_.write));
    }

    ssize_t read(char* ptr, size_t size) override {
        // Refills only once the buffer is drained; one recv takes up to 4096 bytes, and later
        // calls are served from them.
        if (used_ == filled_) {
            if (!is_readable()) return -1;
            const ssize_t got =
                Retry([&] { return ::recv(sock_, buffer_.data(), buffer_.size(), 0); });
            // 0 for a closed peer, or -1, passes through and leaves the buffer untouched.
            if (got <= 0) return got;
            used_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        const std::size_t count = std::min(size, filled_ - used_);
        std::memcpy(ptr, buffer_.data() + used_, count);
        used_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // The write deadline starts at the first byte of an answer and holds for the rest of it.
        if (!writeBy_) writeBy_ = Clock::now() + deadlines_.write;
        if (!is_writable()) return -1;
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; a
        // partial send returns the count sent.
        return Retry([&] { return ::send(sock_, ptr, size, MSG_NOSIGNAL); });
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        // Both lookups give an empty ip and port 0 when the call fails.
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    template <typename Call>
    static ssize_t Retry(Call call) {
        ssize_t result;
        // Only EINTR retries; other errors and 0 return at once.
        do result = call();
        while (result < 0 && errno == EINTR);
        return result;
    }

    // Waits for `events` until the timeout of one wait or the deadline, whichever is first.
    bool Wait(short events, std::chrono::milliseconds timeout, Clock::time_point by) const {
        for (;;) {
            // Recomputed on each pass, so an interrupted poll does not restart the full timeout:
            // with 5 s per wait but 2 s left to the deadline, it waits 2 s.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::min(Clock::now() + timeout, by) - Clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{sock_, events, 0};
            const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            // Hang-up and error count as ready, so the following recv or send reports them instead
            // of a timeout.
            return n > 0 && (ready.revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    template <typename Lookup>
    void Address(Lookup lookup, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = 0;
        // A family other than IPv4 or IPv6 leaves ip empty and port 0.
        if (lookup(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t sock_;
    RequestDeadlines deadlines_;
    std::chrono::milliseconds readTimeout_, writeTimeout_;
    // Reset by BeginRequest before each request.
    Clock::time_point readBy_ = Clock::now();
    // Empty until the first write of the current answer.
    std::optional<Clock::time_point> writeBy_;
    std::array<char, 4096> buffer_{};
    // buffer_ from used_ up to filled_ holds bytes received but not yet read.
    std::size_t used_ = 0, filled_ = 0;
};

// Seconds plus microseconds as milliseconds, with the part below a millisecond dropped: 2 s and
// 500000 µs give 2500 ms.
std::chrono::milliseconds Duration(time_t seconds, time_t microseconds) {
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

// Waits for the next request of a kept-alive connection while the server runs.
bool NextRequestArrives(socket_t sock, std::chrono::milliseconds idle,
                        const std::atomic<socket_t>& listening) {
    const auto by = Clock::now() + idle;
    // Polls in 100 ms slices, so a stopped server, whose listening socket becomes INVALID_SOCKET,
    // is noticed within about that time; a connection idle for `idle` is closed.
    while (listening != INVALID_SOCKET && Clock::now() < by) {
        pollfd ready{sock, POLLIN, 0};
        const int n = ::poll(&ready, 1, 100);
        // Any event counts, a hang-up included; the request read then finds the end of the stream.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

}  // namespace

int DeadlineServer::Bind(const std::string& host, int port) {
    // bind_to_any_port gives the port or -1, while bind_to_port gives only success, so on success
    // the requested port is returned.
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    // Listening again sets the backlog anew.
    if (bound >= 0) (void)::listen(svr_sock_, kListenBacklog);
    return bound;
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, deadlines_, Duration(read_timeout_sec_, read_timeout_usec_),
                          Duration(write_timeout_sec_, write_timeout_usec_));
    bool served = false;
    // The wait also runs before the first request, so a connection that sends nothing within the
    // keep-alive timeout is closed unserved. At most keep_alive_max_count_ requests are served;
    // with 0, none is and the result is false.
    for (std::size_t left = keep_alive_max_count_;
         left > 0 &&
         NextRequestArrives(sock, std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_);
         --left) {
        stream.BeginRequest();
        bool closed = false;
        // left == 1 tells the library that this is the last request it may keep the connection
        // alive for.
        served = process_request(stream, left == 1, closed, nullptr);
        // A failed request, or one after which the library closes the connection, ends the loop.
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // The result of the last request processed.
    return served;
}

}  // namespace corvane::gateway
