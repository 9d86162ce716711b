#include "GatewayStartup.h"

#include <chrono>

#include "ServiceSettings.h"

namespace corvane {
namespace {

// A start reads the demo history or opens the upstream cache: a few seconds
// on a slow disk at most.
constexpr std::chrono::milliseconds kStartBound{15000};
// A gateway that is ending holds its users' lock for a moment.
constexpr std::chrono::milliseconds kJoinBound{3000};

// The first service URL on this machine: the historical service's, then the
// others'.
std::optional<std::string> LoopbackServiceUrl(const SettingsStore& settings) {
    const ServiceUrls urls = LoadServiceUrls(settings);
    for (const std::string& url : {urls.history, urls.quote, urls.forex, LoadMakerUrl(settings)})
        if (LoopbackPort(url)) return url;
    return std::nullopt;
}

enum class PortState { Free, Corvane, Other };

// Corvane's gateway titles its product page "Corvane".
PortState WhoAnswers(HttpClient& http, const std::string& url) {
    const HttpResult answer = http.Get(url + "/corvane.htm");
    if (answer.couldNotConnect) return PortState::Free;
    if (!answer.ok) return PortState::Other;
    for (const std::string& line : answer.lines)
        if (line.find("<title>Corvane</title>") != std::string::npos) return PortState::Corvane;
    return PortState::Other;
}

std::string PortTaken(int port, const std::string& url) {
    return "Port " + std::to_string(port) +
           " of this computer is held by a program that is not Corvane's quote gateway, so the "
           "gateway cannot start there. Downloads from " +
           url +
           " will fail until that program ends or the service URLs in the settings name another "
           "server.";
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

std::vector<std::string> GatewayArguments(const SettingsStore& settings, int port,
                                          const std::filesystem::path& shipped,
                                          const std::filesystem::path& usersLock) {
    const bool demo = settings.ReadString(kServicesSection, "Source", "live") == "demo";
    return {"--port",       std::to_string(port),
            "--bind",       "127.0.0.1",
            "--data",       (shipped / "gateway-data").string(),
            "--share",      shipped.string(),
            "--upstream",   demo ? "demo" : "yahoo",
            "--users-lock", usersLock.string()};
}

std::optional<std::string> EnsureBundledGateway(const SettingsStore& settings, HttpClient& http,
                                                const std::filesystem::path& program,
                                                const std::filesystem::path& shipped,
                                                const std::filesystem::path& runDir,
                                                BundledGateway& gateway) {
    const std::optional<std::string> url = LoopbackServiceUrl(settings);
    if (!url) return std::nullopt;
    const int port = *LoopbackPort(*url);
    const std::string name = "gateway-" + std::to_string(port);
    const std::filesystem::path usersLock = runDir / (name + ".users");
    // Joined before asking, so a gateway found answering cannot end under us.
    (void)gateway.Join(usersLock, kJoinBound);
    PortState state = WhoAnswers(http, *url);
    std::string failure;
    if (state == PortState::Free) {
        failure = gateway.Start(program, GatewayArguments(settings, port, shipped, usersLock),
                                runDir / (name + ".log"), kStartBound);
        if (failure.empty()) return std::nullopt;
        // Another program may have taken the port since it was asked.
        state = WhoAnswers(http, *url);
    }
    if (state == PortState::Corvane) return std::nullopt;
    if (state == PortState::Other) return PortTaken(port, *url);
    return "Corvane's quote gateway could not start: " + failure + ". Downloads from " + *url +
           " will fail until it runs.";
}

}  // namespace corvane
