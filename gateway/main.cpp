// corvane-gateway: stands in for the quote provider, the FOREX service and
// the maker's server, answering from a folder of daily bars.
#include <fcntl.h>
#include <httplib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "gateway/CivilDate.h"
#include "gateway/DeadlineServer.h"
#include "gateway/QuoteService.h"
#include "gateway/YahooUpstream.h"
#include "platform/ProgramPaths.h"

namespace {

using namespace corvane::gateway;

constexpr const char* kUsage =
    "usage: corvane-gateway [--port N] [--bind ADDR] [--data DIR] [--share DIR]\n"
    "                       [--today YYYYMMDD] [--latest-version CODE]\n"
    "                       [--fail-first N] [--delay-ms MS]\n"
    "                       [--upstream local|demo|yahoo] [--upstream-url URL]\n"
    "                       [--cache-dir DIR] [--upstream-backoff-ms MS] [--upstream-retries N]\n"
    "                       [--upstream-in-flight N]\n"
    "--upstream local (the default) answers from the daily bars in --data as they are.\n"
    "--upstream demo answers from the same bars, each history moved by whole weeks so\n"
    "  that it ends on the last weekday before today: historical prices on shifted dates.\n"
    "--upstream yahoo answers from Yahoo's chart API (live quotes) instead of --data.\n"
    "--data defaults to <bin>/../share/corvane/gateway-data and --share to\n"
    "  <bin>/../share/corvane, <bin> being the directory of the executable.\n"
    "--today defaults to the machine's local date.\n"
    "--port 0 picks a free port and prints it as the first line of standard output.\n"
    "--users-lock FILE: end once no program holds a shared flock(2) on FILE (the\n"
    "  programs that start the gateway hold one while they use it).\n";

// Each read of a request and each write of an answer gets this long before the
// connection is dropped, so a stalled client frees its worker.
constexpr time_t kReadTimeoutSeconds = 3;
constexpr time_t kWriteTimeoutSeconds = 5;
// How long a connection may sit idle before (and between) requests.
constexpr time_t kKeepAliveTimeoutSeconds = 5;
// Only GETs are answered and need no body: a larger one is read past, not kept.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Enough workers that many stalled or trickling clients, each held at most
// until its request's deadline, cannot starve the rest.
constexpr std::size_t kWorkerThreads = 256;

struct Options {
    int port = 8470;
    std::string bind = "127.0.0.1";
    std::string data;   // empty: beside the executable
    std::string share;  // empty: beside the executable
    ServiceOptions service;
    bool validToday = true;
    int failFirst = 0;
    int delayMs = 0;
    std::string upstream = "local";
    std::string upstreamUrl = "https://query2.finance.yahoo.com";
    std::string cacheDir;
    int backoffMs = 1000;
    int retries = 4;
    int upstreamInFlight = UpstreamFetcher::kDefaultInFlight;
    std::string usersLock;  // ends once no program holds this file shared
};

bool ParseOptions(int argc, char** argv, Options& options) {
    bool validNumbers = true;
    // Whole numbers from 0 up to `most`; anything else is a usage error.
    auto number = [&validNumbers](int& target, int most = std::numeric_limits<int>::max()) {
        return [&target, &validNumbers, most](const std::string& value) {
            int parsed = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), parsed);
            if (error != std::errc() || end != value.data() + value.size() || parsed < 0 ||
                parsed > most)
                validNumbers = false;
            target = parsed;
        };
    };
    auto text = [](std::string& target) {
        return [&target](const std::string& value) { target = value; };
    };
    const std::map<std::string, std::function<void(const std::string&)>> flags = {
        {"--port", number(options.port, 65535)},
        {"--bind", text(options.bind)},
        {"--data", text(options.data)},
        {"--share", text(options.share)},
        {"--today",
         [&](const std::string& v) {
             options.service.today = std::atoi(v.c_str());
             options.validToday = v.size() == 8 &&
                                  v.find_first_not_of("0123456789") == std::string::npos &&
                                  IsCivilDate(*options.service.today);
         }},
        {"--latest-version", text(options.service.latestVersion)},
        {"--fail-first", number(options.failFirst)},
        {"--delay-ms", number(options.delayMs)},
        {"--upstream", text(options.upstream)},
        {"--upstream-url", text(options.upstreamUrl)},
        {"--cache-dir", text(options.cacheDir)},
        {"--upstream-backoff-ms", number(options.backoffMs)},
        {"--upstream-retries", number(options.retries)},
        {"--upstream-in-flight", number(options.upstreamInFlight)},
        {"--users-lock", text(options.usersLock)},
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto found = flags.find(argv[i]);
        if (found == flags.end()) return false;
        found->second(argv[i + 1]);
    }
    return argc % 2 == 1 && options.validToday && validNumbers &&
           (options.upstream == "local" || options.upstream == "demo" ||
            options.upstream == "yahoo");
}

// The shipped files live in ../share/corvane beside bin/, in the build tree as
// in an install; the old paths relative to the working directory are the last
// resort when the executable cannot be found.
void ApplyDefaultFolders(Options& options) {
    if (!options.data.empty() && !options.share.empty()) return;
    const std::filesystem::path share =
        corvane::ProgramDirectory().empty() ? "share" : corvane::ShippedDirectory();
    if (options.data.empty()) options.data = (share / "gateway-data").string();
    if (options.share.empty()) options.share = share.string();
}

std::int32_t LocalToday() {
    // Read once at start-up, before any thread could call the C library's clock too.
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return 19700101;
    return (local->tm_year + 1900) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday;
}

// The bars to serve. Local and demo data must be there: a folder that cannot
// be read ends the start; one without a symbol is served, with a warning, as
// some uses need only its other files. Yahoo mode reads only shares.csv from it.
std::optional<DailyHistory> LoadHistory(const Options& options) {
    std::error_code error;
    DailyHistory history = DailyHistory::Load(options.data, error);
    const bool live = options.upstream == "yahoo";
    if (error) {
        std::cerr << "corvane-gateway: " << (live ? "warning: " : "")
                  << "cannot read the data folder " << options.data << ": " << error.message()
                  << "\n";
        if (!live) return std::nullopt;
    } else if (history.Empty() && !live) {
        std::cerr << "corvane-gateway: warning: the data folder " << options.data
                  << " holds no <SYMBOL>.csv: every symbol is unknown\n";
    }
    if (options.upstream == "demo")
        history.ReplayBefore(options.service.today.value_or(LocalToday()));
    return history;
}

// The users' lock file, opened before the gateway listens: a gateway that
// could not tell when it is unused must not start, or it would run unowned
// for good. Read-only is enough for flock(2) on a file another user made.
int OpenUsersLock(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != ELOOP) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        std::cerr << "corvane-gateway: cannot open the users' lock " << path << ": "
                  << std::strerror(errno) << "\n";
    return fd;
}

// The programs that use the gateway hold the file shared while they do (and
// the kernel lets go of a crashed program's lock): once an exclusive lock
// can be had, nobody is left and the gateway ends at once, without waiting
// for the connections of clients that hold no lock (a browser showing its
// pages), so a program that comes just then waits only a moment and finds
// the port free.
void StopWhenUnused(int usersLock, httplib::Server& server, const std::atomic<bool>& ended) {
    // A stop before the server runs would be lost: it is asked for once it runs.
    while (!ended) {
        if (server.is_running() && flock(usersLock, LOCK_EX | LOCK_NB) == 0) {
            server.stop();
            std::_Exit(0);  // the lock goes with the process
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    ApplyDefaultFolders(options);
    options.service.shareDir = options.share;
    options.service.demo = options.upstream == "demo";
    options.service.mode = options.upstream;
    std::optional<DailyHistory> history = LoadHistory(options);
    if (!history) return 1;
    // A replayed history never reaches today: the day quote is its latest bar,
    // as when the market has not opened yet, whatever day --today names.
    if (options.service.demo) options.service.today.reset();
    const QuoteService service(std::move(*history), options.service);
    UpstreamFetcher fetcher(options.upstreamUrl,
                            options.cacheDir.empty() ? DefaultUpstreamCacheDir()
                                                     : std::filesystem::path(options.cacheDir),
                            options.backoffMs, options.retries, options.upstreamInFlight);
    const std::optional<std::int32_t> today = options.service.today;
    YahooUpstream yahoo(fetcher, service, [today] {
        if (!today) return static_cast<std::int64_t>(std::time(nullptr));
        // Noon UTC of the given day.
        std::tm day{};
        day.tm_year = *today / 10000 - 1900;
        day.tm_mon = *today / 100 % 100 - 1;
        day.tm_mday = *today % 100;
        day.tm_hour = 12;
        return static_cast<std::int64_t>(timegm(&day));
    });
    const bool live = options.upstream == "yahoo";
    std::atomic<int> toFail{options.failFirst};

    DeadlineServer server(RequestDeadlines{});
    // httplib's default sets SO_REUSEPORT, so a second gateway started on a
    // port in use would bind beside the first and take half its connections.
    // SO_REUSEADDR alone still lets a gateway restart on its port at once, but
    // refuses a port something listens on: the start fails and says so.
#ifndef _WIN32
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
#endif
    // Headers and body go out in separate writes; without this a kept-alive
    // connection waits for the delayed acknowledgement between them.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(kReadTimeoutSeconds);
    server.set_write_timeout(kWriteTimeoutSeconds);
    server.set_keep_alive_timeout(kKeepAliveTimeoutSeconds);
    server.set_payload_max_length(kMaxBodyBytes);
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // httplib applies the length limit to a declared Content-Length only and would
    // buffer a chunked body whole: refuse one unread and hang up, so that its
    // chunks are not read as further requests either.
    server.set_pre_routing_handler([](const httplib::Request& request,
                                      httplib::Response& response) {
        if (!request.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        static const std::string kRefusal = "A request body needs a Content-Length.\n";
        response.status = 411;
        response.set_content_provider(
            kRefusal.size(), "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(kRefusal.data(), kRefusal.size());
                return false;  // the connection ends once the answer is out
            });
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        if (options.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMs));
        if (toFail.fetch_sub(1) > 0) {
            // Promise a body and never send it: the client sees the connection cut.
            response.set_content_provider(
                1000, "text/plain",
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        Query query(request.params.begin(), request.params.end());
        const Answer answer =
            live ? yahoo.Handle(request.path, query) : service.Handle(request.path, query);
        response.status = answer.status;
        if (!answer.location.empty()) response.set_header("Location", answer.location);
        response.set_content(answer.body, answer.contentType);
    });

    const int usersLock = options.usersLock.empty() ? -1 : OpenUsersLock(options.usersLock);
    if (!options.usersLock.empty() && usersLock < 0) return 1;
    const int port = server.Bind(options.bind, options.port);
    if (port < 0) {
        std::cerr << "corvane-gateway: cannot listen on " << options.bind << ":" << options.port
                  << "\n";
        return 1;
    }
    std::cout << port << std::endl;
    std::atomic<bool> ended{false};
    std::thread watcher;
    if (usersLock >= 0) watcher = std::thread([&] { StopWhenUnused(usersLock, server, ended); });
    const bool listened = server.listen_after_bind();
    ended = true;
    if (watcher.joinable()) watcher.join();
    return listened ? 0 : 1;
}
