// corvane-cli as installed users run it: its service URLs on this machine
// with nothing there, so the tool brings up the gateway beside itself.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "cli/CliSettings.h"
#include "download/ServiceSettings.h"
#include "platform/CurlHttpClient.h"
#include "support/GatewayProcess.h"
#include "support/LoopbackPort.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A program on the port that is not Corvane's gateway: it answers every
// request with a page of its own.
class ForeignServer {
public:
    ForeignServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(fd_, 8);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ForeignServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

private:
    void Serve() {
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char request[2048];
            (void)::recv(client, request, sizeof request, 0);
            const std::string answer =
                "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                "<html><head><title>Print server</title></head></html>\n";
            (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BundledGatewayTest : public ::testing::Test {
protected:
    // The tool reads the settings file only where it is built with Qt.
    void SetUp() override {
        WriteSettings(1, "demo");
        if (LoadServiceUrls(*UserSettings()).history != "http://127.0.0.1:1")
            GTEST_SKIP() << "this build keeps no settings";
    }

    // The settings every service of the tool reads, as a user's file holds them.
    void WriteSettings(int port, const std::string& source) {
        const fs::path folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Halbrook Labs";
        fs::create_directories(folder);
        std::ofstream settings(folder / "Corvane.conf");
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        settings << "[Services]\nHistoryUrl=" << url << "\nQuoteUrl=" << url << "\nForexUrl=" << url
                 << "\nMakerUrl=" << url << "\nSource=" << source << "\n";
    }

    ToolRun Run(const fs::path& tool, const std::string& args) {
        const fs::path out = temp_ / "out.txt", err = temp_ / "err.txt";
        const std::string command =
            "'" + tool.string() + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }

    // A data directory holding AAPL, downloaded over its last two years.
    ToolRun Download(const fs::path& tool) {
        const std::string dir = "'" + (temp_ / "us").string() + "'";
        EXPECT_EQ(Run(tool, "add " + dir + " AAPL").status, 0);
        return Run(tool, "download " + dir);
    }

    static bool Answers(int port) {
        CurlHttpClient http(false, 5);
        return !http.Get("http://127.0.0.1:" + std::to_string(port) + "/corvane.htm")
                    .couldNotConnect;
    }

    TempDir temp_;
    const fs::path cli_ = CORVANE_CLI_PATH;
};

// Nothing answers on the settings' port: the demo gateway comes up for the
// command, the default range (two years ending today) brings bars, and the
// gateway is gone when the tool ends.
TEST_F(BundledGatewayTest, StartsTheDemoGatewayForTheCommandAndStopsItAfter) {
    const int port = ClosedLoopbackPort();
    WriteSettings(port, "demo");
    const ToolRun run = Download(cli_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("AAPL,0"))) << run.out;
    EXPECT_THAT(run.out, HasSubstr("AAPL,"));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Answers(port));
}

// A Corvane gateway already there is used as it is and left running.
TEST_F(BundledGatewayTest, UsesAGatewayThatAlreadyAnswers) {
    GatewayProcess running(DemoDataDir(), {"--upstream", "demo"});
    ASSERT_TRUE(running.Running());
    WriteSettings(running.Port(), "demo");
    const ToolRun run = Download(cli_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("AAPL,0")));
    EXPECT_TRUE(Answers(running.Port()));
}

// A live download never stores the demo replay of a gateway another program
// runs: it fails and stores nothing.
TEST_F(BundledGatewayTest, ALiveDownloadRefusesTheDemoGateway) {
    GatewayProcess demo(DemoDataDir(), {"--upstream", "demo"});
    ASSERT_TRUE(demo.Running());
    WriteSettings(demo.Port(), "live");
    const ToolRun run = Download(cli_);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("serves the demo history"));
    EXPECT_EQ(Run(cli_, "bars '" + (temp_ / "us").string() + "' AAPL").out, "");
}

// The store commands and the usage run in the tool itself; the others need
// the whole tool beside it, and say so when it is not there.
TEST_F(BundledGatewayTest, TheToolAloneRunsTheStoreCommandsAndNamesWhatItLacks) {
    const fs::path alone = temp_ / "alone" / "corvane-cli";
    fs::create_directories(alone.parent_path());
    fs::copy_file(cli_, alone);
    const std::string dir = "'" + (temp_ / "us").string() + "'";
    EXPECT_EQ(Run(alone, "add " + dir + " AAPL").status, 0);
    EXPECT_EQ(Run(alone, "list " + dir).out.substr(0, 5), "AAPL\t");
    EXPECT_EQ(Run(alone, "--help").status, 0);
    EXPECT_EQ(Run(alone, "").status, 2);
    const ToolRun download = Run(alone, "download " + dir);
    EXPECT_EQ(download.status, 1);
    EXPECT_THAT(download.err,
                HasSubstr("cannot start " + (alone.parent_path() / "corvane-cli-full").string()));
}

// What keeps the gateway from serving is told once, and the download's own
// error names the service it could not use.
TEST_F(BundledGatewayTest, SaysWhyTheGatewayCannotServe) {
    ForeignServer foreign;
    WriteSettings(foreign.Port(), "demo");
    const ToolRun taken = Download(cli_);
    EXPECT_EQ(taken.status, 1);
    EXPECT_THAT(taken.err, HasSubstr("Corvane: Port " + std::to_string(foreign.Port()) +
                                     " of this computer is held by a program that is not "
                                     "Corvane's quote gateway"));

    // The tool alone, without the gateway that ships beside it.
    const fs::path lonely = temp_ / "bin" / "corvane-cli";
    fs::create_directories(lonely.parent_path());
    fs::copy_file(cli_, lonely);
    fs::copy_file(cli_.parent_path() / "corvane-cli-full",
                  lonely.parent_path() / "corvane-cli-full");
    const int port = ClosedLoopbackPort();
    WriteSettings(port, "demo");
    const ToolRun missing = Run(lonely, "download '" + (temp_ / "us").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err,
                HasSubstr("Corvane: Corvane's quote gateway could not start: " +
                          (temp_ / "bin" / "corvane-gateway").string() + " is missing"));
    EXPECT_THAT(missing.err, HasSubstr("Service http://127.0.0.1:" + std::to_string(port) + ":"));
}

// cron runs the scheduler every minute: with nothing due it starts no
// gateway and says nothing, even where none could start.
TEST_F(BundledGatewayTest, TheSchedulerWithNothingDueStartsNothing) {
    ForeignServer foreign;
    WriteSettings(foreign.Port(), "demo");
    const ToolRun run = Run(cli_, "scheduler run");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace corvane::test
