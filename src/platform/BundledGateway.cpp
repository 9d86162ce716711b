#include "BundledGateway.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace corvane {
namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecGateway(const char* program, char* const* argv, int stdoutWrite,
                              pid_t parent) {
    // The gateway ends with the program that started it, crash or not.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    // Its standard output is read for the one line it prints and then closed:
    // a later write must fail, not kill it.
    signal(SIGPIPE, SIG_IGN);
    dup2(stdoutWrite, STDOUT_FILENO);
    close(stdoutWrite);
    execv(program, argv);
    _exit(127);
}

// The exit status of an ended child, as a shell would print it.
std::string EndText(int status) {
    if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

// Reads until the first line is whole, the pipe closes or the time is up.
bool ReadFirstLine(int fd, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

BundledGateway::~BundledGateway() {
    Stop();
}

std::string BundledGateway::Start(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  std::chrono::milliseconds bound) {
    Stop();
    if (access(program.c_str(), X_OK) != 0)
        return program.string() + " is missing or cannot be run (" + std::strerror(errno) + ")";
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string("no pipe for the gateway (") + std::strerror(errno) + ")";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) ExecGateway(program.c_str(), argv.data(), pipeEnds[1], parent);
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return std::string("the gateway could not be started (") + std::strerror(errno) + ")";
    }
    pid_ = child;
    const bool listening = ReadFirstLine(pipeEnds[0], bound);
    close(pipeEnds[0]);
    if (listening) return {};

    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
        pid_ = -1;
        return program.filename().string() + " " + EndText(status) + " before it listened";
    }
    Stop();
    return program.filename().string() + " did not start listening within " +
           std::to_string(bound.count() / 1000) + " seconds";
}

void BundledGateway::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A gateway busy with a slow upstream request gets a moment, then is ended.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace corvane
