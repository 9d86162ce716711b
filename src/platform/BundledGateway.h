#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// This program's share in the bundled quote gateway. Every program that uses
// the gateway holds its users' lock file shared while it does; the gateway
// (started with --users-lock) ends once nobody holds it, so it serves the
// programs that came after the one that started it, and no gateway outlives
// the last of them, even after a crash.
class BundledGateway {
public:
    BundledGateway() = default;
    ~BundledGateway();
    BundledGateway(const BundledGateway&) = delete;
    BundledGateway& operator=(const BundledGateway&) = delete;

    // Counts this program among the users of the gateway whose lock file is
    // `usersLock`, waiting up to `wait` for a gateway that is just ending.
    // False when the file cannot be locked. Joining again the file already
    // joined keeps the lock.
    [[nodiscard]] bool Join(const std::filesystem::path& usersLock, std::chrono::milliseconds wait);

    // Starts `program` with `arguments`, in a session of its own (a Ctrl-C
    // meant for this program does not reach the gateway others may use), its
    // standard error appended to `log` and no standard input, and waits up
    // to `bound` for the line it prints once it listens. Returns why it could
    // not start (missing, ended before it listened with the last line it
    // wrote, silent for too long), empty when it runs.
    [[nodiscard]] std::string Start(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    const std::filesystem::path& log,
                                    std::chrono::milliseconds bound);
    // Lets go of the users' lock; a gateway this program started and nobody
    // else uses ends then, and is waited for.
    void Leave();

private:
    int usersLock_ = -1;
    std::filesystem::path usersLockPath_;
    int pid_ = -1;
};

}  // namespace corvane
