#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/BundledGateway.h"
#include "platform/HttpClient.h"
#include "platform/SettingsStore.h"

namespace corvane {

// The loopback port of a service URL that the bundled gateway may serve
// ("http://127.0.0.1:8470", "http://localhost:9000/"); nothing for any other.
std::optional<int> LoopbackPort(const std::string& url);

// The port of the settings' first service URL on this machine (the
// historical service's, then the others'); nothing when none is.
std::optional<int> BundledGatewayPort(const SettingsStore& settings);

// Whether the settings ask for the demo history ("Services"/"Source" =
// "demo") rather than live quotes. CORVANE_SOURCE=demo or live in the
// environment decides instead, for one run (scripts/run's demo).
bool WantsDemo(const SettingsStore& settings);

struct GatewayOutcome {
    enum class State {
        Serving,      // nothing to start, or a Corvane gateway serves as asked
        Unavailable,  // the port held by another program, the gateway missing or failing
        WrongSource,  // a Corvane gateway there serves the other data: not to be used
    };
    State state = State::Serving;
    std::string message;  // to tell the user once, naming the service URL
};

// Waits, at most `bound`, until nothing answers on the gateway's port: a
// gateway that lost its last user ends within a moment. False when one
// still answers.
bool AwaitNoGateway(HttpClient& probe, int port, std::chrono::milliseconds bound);

// Makes sure something serves the settings' service URLs when they are on
// this machine: this program joins the users of the gateway on that port; a
// Corvane gateway that already answers there is used when it serves the
// data the settings ask for (never demo prices for live ones, nor the
// reverse); when nothing answers, `program` is started in `gateway`, its
// users' lock and its log in `runDir`.
GatewayOutcome EnsureBundledGateway(const SettingsStore& settings, HttpClient& http,
                                    const std::filesystem::path& program,
                                    const std::filesystem::path& shipped,
                                    const std::filesystem::path& runDir, BundledGateway& gateway);

}  // namespace corvane
