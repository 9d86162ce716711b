#include "download/GatewayStartup.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "download/ServiceSettings.h"

namespace corvane {
namespace {

// A start reads the demo history or opens the upstream cache: a few seconds
// on a slow disk at most.
constexpr std::chrono::milliseconds kStartBound{15000};
// A gateway that is ending holds its users' lock for a moment.
constexpr std::chrono::milliseconds kJoinBound{3000};

std::optional<std::string> LoopbackServiceUrl(const SettingsStore& settings) {
    const ServiceUrls urls = LoadServiceUrls(settings);
    for (const std::string& url : {urls.history, urls.quote, urls.forex, LoadMakerUrl(settings)})
        if (LoopbackPort(url)) return url;
    return std::nullopt;
}

struct PortAnswer {
    enum class Who { Nobody, Other, Corvane } who = Who::Nobody;
    std::string mode;  // what a Corvane gateway says it serves: local, demo or yahoo
};

// Corvane's gateway titles its product page "Corvane" and names its mode in
// a meta line.
PortAnswer WhoAnswers(HttpClient& http, const std::string& url) {
    const HttpResult answer = http.Get(url + "/corvane.htm");
    if (answer.couldNotConnect) return {};
    PortAnswer port{PortAnswer::Who::Other, {}};
    if (!answer.ok) return port;
    const std::string meta = "<meta name=\"corvane-gateway\" content=\"";
    for (const std::string& line : answer.lines) {
        if (line.find("<title>Corvane</title>") != std::string::npos)
            port.who = PortAnswer::Who::Corvane;
        if (const std::size_t at = line.find(meta); at != std::string::npos)
            port.mode =
                line.substr(at + meta.size(), line.find('"', at + meta.size()) - at - meta.size());
    }
    return port;
}

GatewayOutcome Unavailable(std::string message) {
    return {GatewayOutcome::State::Unavailable, std::move(message)};
}

GatewayOutcome PortTaken(int port, const std::string& url) {
    return Unavailable(
        "Port " + std::to_string(port) +
        " of this computer is held by a program that is not Corvane's quote gateway, so the "
        "gateway cannot start there. Downloads from " +
        url +
        " will fail until that program ends or the service URLs in the settings name another "
        "server.");
}

// A gateway started by hand on its own data ("local") is the user's choice;
// the demo replay and live quotes must match what the settings ask for.
GatewayOutcome Judge(const PortAnswer& answer, bool demo, int port, const std::string& url) {
    if (answer.who == PortAnswer::Who::Other) return PortTaken(port, url);
    const bool wrong = (answer.mode == "demo" && !demo) || (answer.mode == "yahoo" && demo);
    if (!wrong) return {};
    return {GatewayOutcome::State::WrongSource,
            "Corvane's quote gateway on " + url + " serves " +
                (demo ? std::string("live quotes")
                      : std::string("the demo history (historical prices on shifted dates)")) +
                ", but the settings ask for " + (demo ? "the demo history" : "live quotes") +
                ". Nothing is downloaded from it, so that neither kind of price ends up in a "
                "directory of the other; end the other Corvane programs that use it, or set "
                "Source in the settings alike."};
}

// The gateway's arguments for a port: live quotes or the demo history; it
// ends once no program holds `usersLock`.
std::vector<std::string> GatewayArguments(bool demo, int port, const std::filesystem::path& shipped,
                                          const std::filesystem::path& usersLock) {
    return {"--port",       std::to_string(port),
            "--bind",       "127.0.0.1",
            "--data",       (shipped / "gateway-data").string(),
            "--share",      shipped.string(),
            "--upstream",   demo ? "demo" : "yahoo",
            "--users-lock", usersLock.string()};
}

}  // namespace

std::optional<int> LoopbackPort(const std::string& url) {
    for (const char* host : {"http://127.0.0.1:", "http://localhost:"}) {
        const std::string prefix = host;
        if (url.compare(0, prefix.size(), prefix) != 0) continue;
        std::string port = url.substr(prefix.size());
        while (!port.empty() && port.back() == '/') port.pop_back();
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int number = std::stoi(port);
        if (number < 1 || number > 65535) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<int> BundledGatewayPort(const SettingsStore& settings) {
    const std::optional<std::string> url = LoopbackServiceUrl(settings);
    if (!url) return std::nullopt;
    return LoopbackPort(*url);
}

bool WantsDemo(const SettingsStore& settings) {
    if (const char* source = std::getenv("CORVANE_SOURCE"); source != nullptr && *source != '\0')
        return std::string(source) == "demo";
    return settings.ReadString(kServicesSection, "Source", "live") == "demo";
}

bool AwaitNoGateway(HttpClient& probe, int port, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/corvane.htm";
    while (!probe.Get(page).couldNotConnect) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

GatewayOutcome EnsureBundledGateway(const SettingsStore& settings, HttpClient& http,
                                    const std::filesystem::path& program,
                                    const std::filesystem::path& shipped,
                                    const std::filesystem::path& runDir, BundledGateway& gateway) {
    const std::optional<std::string> url = LoopbackServiceUrl(settings);
    if (!url) return {};
    const int port = *LoopbackPort(*url);
    const bool demo = WantsDemo(settings);
    const std::string name = "gateway-" + std::to_string(port);
    const std::filesystem::path usersLock = runDir / (name + ".users");
    // Joined before asking, so a gateway found answering cannot end under us.
    if (!gateway.Join(usersLock, kJoinBound))
        return Unavailable("Corvane's quote gateway cannot be shared: its lock file " +
                           usersLock.string() + " cannot be used. Downloads from " + *url +
                           " will fail until it can.");
    PortAnswer answer = WhoAnswers(http, *url);
    std::string failure;
    if (answer.who == PortAnswer::Who::Nobody) {
        failure = gateway.Start(program, GatewayArguments(demo, port, shipped, usersLock),
                                runDir / (name + ".log"), kStartBound);
        if (failure.empty()) return {};
        // Another program may have taken the port since it was asked.
        answer = WhoAnswers(http, *url);
    }
    if (answer.who != PortAnswer::Who::Nobody) return Judge(answer, demo, port, *url);
    return Unavailable("Corvane's quote gateway could not start: " + failure + ". Downloads from " +
                       *url + " will fail until it runs.");
}

}  // namespace corvane
