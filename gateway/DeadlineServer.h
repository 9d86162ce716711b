#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace corvane::gateway {

// How long a client has to send a whole request, and to take a whole answer.
// The per-read and per-write timeouts alone let a client that trickles a
// byte at a time hold a worker for as long as it likes.
struct RequestDeadlines {
    std::chrono::milliseconds read{10000};
    std::chrono::milliseconds write{30000};
};

// An HTTP server whose every request is bounded by those deadlines (the time
// its handler takes is not: an upstream may be slow), with a listen backlog
// that takes a burst of connections.
class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(RequestDeadlines deadlines) : deadlines_(deadlines) {}

    // Binds to `port` (0: any free one); the port bound, or -1.
    int Bind(const std::string& host, int port);

private:
    bool process_and_close_socket(socket_t sock) override;

    RequestDeadlines deadlines_;
};

}  // namespace corvane::gateway
