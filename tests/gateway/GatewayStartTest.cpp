#include <gmock/gmock.h>
#include <httplib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/BarFiles.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace corvane::gateway {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A gateway the test starts itself, to see how it ends and what it says on
// standard error: either it listens (Port) or it has ended (Status).
class GatewayRun {
public:
    GatewayRun(const fs::path& executable, std::vector<std::string> args) {
        args.insert(args.begin(), {executable.string(), "--port", "0", "--bind", "127.0.0.1"});
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        // The first line out is the port; none when the gateway ends first.
        std::FILE* stream = fdopen(out[0], "r");
        char line[32] = {};
        if (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr)
            port_ = std::atoi(line);
        if (stream != nullptr) std::fclose(stream);
        errorFd_ = err[0];
        if (port_ == 0) Wait();
    }
    ~GatewayRun() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGTERM);
            Wait();
        }
        if (errorFd_ >= 0) close(errorFd_);
    }
    GatewayRun(const GatewayRun&) = delete;
    GatewayRun& operator=(const GatewayRun&) = delete;

    int Port() const { return port_; }
    // The exit status; -1 while it runs.
    int Status() const { return status_; }
    // What it wrote on standard error so far (all of it once it has ended).
    std::string Errors() {
        if (status_ < 0) fcntl(errorFd_, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(errorFd_, buffer, sizeof buffer)) > 0;)
            errors_.append(buffer, static_cast<std::size_t>(n));
        return errors_;
    }
    std::string Get(const std::string& path) const {
        httplib::Client client("127.0.0.1", port_);
        const auto answer = client.Get(path);
        return answer && answer->status == 200 ? answer->body : "(no answer to " + path + ")";
    }

private:
    void Wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
    int errorFd_ = -1;
    std::string errors_;
};

const fs::path kGateway = CORVANE_GATEWAY_EXECUTABLE;

TEST(GatewayStartTest, ADataFolderThatCannotBeReadStopsTheStart) {
    const corvane::test::TempDir dir;
    std::ofstream(dir / "plain-file") << "not a folder\n";
    for (const char* mode : {"local", "demo"}) {
        for (const fs::path& data : {dir / "missing", dir / "plain-file"}) {
            GatewayRun run(kGateway, {"--upstream", mode, "--data", data.string()});
            EXPECT_EQ(run.Port(), 0) << mode << " " << data;
            EXPECT_EQ(run.Status(), 1) << mode << " " << data;
            EXPECT_THAT(run.Errors(), HasSubstr("cannot read the data folder " + data.string()));
        }
    }
}

// A gateway that could not tell when nobody uses it any more would run for
// good: it does not start.
TEST(GatewayStartTest, AUsersLockThatCannotBeOpenedStopsTheStart) {
    const corvane::test::TempDir dir;
    const fs::path lock = dir / "missing" / "gateway.users";
    GatewayRun run(
        kGateway, {"--data", corvane::test::DemoDataDir().string(), "--users-lock", lock.string()});
    EXPECT_EQ(run.Port(), 0);
    EXPECT_EQ(run.Status(), 1);
    EXPECT_THAT(run.Errors(), HasSubstr("cannot open the users' lock " + lock.string()));
}

// Some uses need only the gateway's other paths (the update check, the
// capitalisation figures): a folder without bars starts, with a warning.
// Live quotes read nothing but shares.csv from it, so it need not be there.
TEST(GatewayStartTest, AFolderWithoutBarsStartsWithAWarning) {
    const corvane::test::TempDir dir;
    std::ofstream(dir / "shares.csv") << "A,2000000\n";
    GatewayRun empty(kGateway, {"--data", dir.Path().string()});
    ASSERT_GT(empty.Port(), 0);
    EXPECT_THAT(empty.Errors(), HasSubstr("warning: the data folder"));
    EXPECT_EQ(empty.Get("/d/quotes.csv?s=A&f=f6"), "2,000,000\n");

    GatewayRun live(kGateway, {"--upstream", "yahoo", "--upstream-url", "http://127.0.0.1:9",
                               "--data", (dir / "missing").string()});
    EXPECT_GT(live.Port(), 0);
    EXPECT_EQ(live.Get("/updates.asp"), "0\n");
}

TEST(GatewayStartTest, AWrongArgumentIsAUsageError) {
    const std::vector<std::vector<std::string>> cases = {
        {"--today", "20250230"},      {"--today", "2025"},
        {"--today", "2025-06-12"},    {"--today", "2025061x"},
        {"--upstream", "live"},       {"--upstream"},
        {"--nothing", "1"},           {"--port", "abc"},
        {"--port", "70000"},          {"--delay-ms", "-5"},
        {"--upstream-retries", "3x"},
    };
    for (const auto& args : cases) {
        GatewayRun run(kGateway, args);
        EXPECT_EQ(run.Status(), 2) << args[0] << " " << args.back();
        EXPECT_THAT(run.Errors(), HasSubstr("usage: corvane-gateway")) << args.back();
    }
}

// Installed or built, the programs sit in bin/ with their files in
// share/corvane beside it; the working directory plays no part.
TEST(GatewayStartTest, FoldersDefaultBesideTheExecutable) {
    const corvane::test::TempDir prefix;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/corvane/gateway-data");
    const fs::path copy = prefix / "bin/corvane-gateway";
    fs::copy_file(kGateway, copy);
    fs::permissions(copy, fs::perms::owner_all);
    test::WriteBarFile(prefix / "share/corvane/gateway-data/ZZZ.csv",
                       test::WeekdayBars(20250602, 20250606));
    std::ofstream(prefix / "share/corvane/SymbolDatabaseEx2.dta") << "beside the program\n";
    {
        GatewayRun run(copy, {"--today", "20250606"});
        ASSERT_GT(run.Port(), 0) << run.Errors();
        EXPECT_THAT(run.Get("/table.csv?s=ZZZ"), HasSubstr("2025-06-06,"));
        EXPECT_EQ(run.Get("/forum/symboldatabaseex2.txt"), "beside the program\n");
        EXPECT_THAT(run.Errors(), IsEmpty());
    }
    fs::remove_all(prefix / "share/corvane/gateway-data");
    GatewayRun without(copy, {});
    EXPECT_EQ(without.Status(), 1);
    EXPECT_THAT(without.Errors(),
                HasSubstr("cannot read the data folder " +
                          (fs::canonical(prefix.Path()) / "share/corvane/gateway-data").string()));
}

}  // namespace
}  // namespace corvane::gateway
