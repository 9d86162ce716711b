#include "platform/BundledGateway.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecGateway(const char* program, char* const* argv, int stdoutWrite, int logFile,
                              int nothing) {
    setsid();
    // Its standard output is read for the one line it prints and then closed:
    // a later write must fail, not kill it.
    signal(SIGPIPE, SIG_IGN);
    // Nothing of this program's terminal or pipes stays with it: a caller
    // reading this program's output must not wait for the gateway's end. A
    // descriptor already in its place (this program started without one)
    // only loses its close-on-exec mark.
    const std::pair<int, int> moves[] = {
        {nothing, STDIN_FILENO}, {stdoutWrite, STDOUT_FILENO}, {logFile, STDERR_FILENO}};
    for (const auto& [fd, target] : moves) {
        if (fd < 0) continue;
        if (fd == target)
            fcntl(fd, F_SETFD, 0);
        else
            dup2(fd, target);
    }
    execv(program, argv);
    _exit(127);
}

std::string EndText(int status) {
    if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

enum class FirstLine { Read, Closed, TimedOut };

// Reads until the first line is whole, the pipe closes or the time is up.
FirstLine ReadFirstLine(int fd, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return FirstLine::TimedOut;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return FirstLine::TimedOut;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FirstLine::Closed;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return FirstLine::Read;
}

// The child's status once it has ended, waiting up to `bound`.
std::optional<int> WaitEnded(int pid, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The last line the gateway wrote to its log after `from`: why it ended.
std::string LastLine(const std::filesystem::path& log, std::streamoff from) {
    std::ifstream in(log);
    in.seekg(from);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

}  // namespace

BundledGateway::~BundledGateway() {
    Leave();
}

bool BundledGateway::Join(const std::filesystem::path& usersLock, std::chrono::milliseconds wait) {
    // Already among its users: letting go for a moment could end it.
    if (usersLock_ >= 0 && usersLockPath_ == usersLock) return true;
    Leave();
    std::error_code error;
    std::filesystem::create_directories(usersLock.parent_path(), error);
    usersLock_ = open(usersLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (usersLock_ < 0) return false;
    const auto deadline = Clock::now() + wait;
    while (flock(usersLock_, LOCK_SH | LOCK_NB) != 0) {
        if (Clock::now() >= deadline) {
            close(usersLock_);
            usersLock_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    usersLockPath_ = usersLock;
    return true;
}

std::string BundledGateway::Start(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& log,
                                  std::chrono::milliseconds bound) {
    if (!program.is_absolute())
        return "the folder of this program is unknown, so " + program.string() +
               " cannot be found beside it";
    if (access(program.c_str(), X_OK) != 0)
        return program.string() + " is missing or cannot be run (" + std::strerror(errno) + ")";
    // The gateway started before and found gone since has ended: reaped here.
    if (pid_ > 0) (void)WaitEnded(pid_, std::chrono::milliseconds(0));
    pid_ = -1;
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string("no pipe for the gateway (") + std::strerror(errno) + ")";
    // Appended to, not truncated: a gateway started at the same moment by
    // another program may be writing there; this start reads from its end.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (logFile < 0) logFile = nothing;
    const std::streamoff logStart = static_cast<std::streamoff>(lseek(logFile, 0, SEEK_END));
    const pid_t child = fork();
    if (child == 0) ExecGateway(program.c_str(), argv.data(), pipeEnds[1], logFile, nothing);
    close(pipeEnds[1]);
    if (logFile != nothing && logFile >= 0) close(logFile);
    if (nothing >= 0) close(nothing);
    if (child < 0) {
        close(pipeEnds[0]);
        return std::string("the gateway could not be started (") + std::strerror(errno) + ")";
    }
    pid_ = child;
    const FirstLine first = ReadFirstLine(pipeEnds[0], bound);
    close(pipeEnds[0]);
    if (first == FirstLine::Read) return {};

    const std::string name = program.filename().string();
    if (first == FirstLine::TimedOut) kill(child, SIGTERM);
    // It closed its output: it is ending, or has ended.
    const std::optional<int> status = WaitEnded(child, std::chrono::seconds(2));
    if (!status) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    pid_ = -1;
    if (first == FirstLine::TimedOut)
        return name + " did not start listening within " + std::to_string(bound.count() / 1000) +
               " seconds";
    const std::string why = LastLine(log, logStart < 0 ? 0 : logStart);
    return name + " " + (status ? EndText(*status) : std::string("ended")) + " before it listened" +
           (why.empty() ? "" : " (" + why + ")");
}

void BundledGateway::Leave() {
    if (usersLock_ >= 0) close(usersLock_);
    usersLock_ = -1;
    if (pid_ <= 0) return;
    // Unused, it notices within a tenth of a second; one still running after
    // a second serves another program and is left to it.
    (void)WaitEnded(pid_, std::chrono::seconds(1));
    pid_ = -1;
}

}  // namespace corvane
