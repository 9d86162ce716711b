#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "BundledGateway.h"
#include "HttpClient.h"
#include "SettingsStore.h"

namespace corvane {

// The loopback port of a service URL that the bundled gateway may serve
// ("http://127.0.0.1:8470", "http://localhost:9000/"); nothing for any other.
std::optional<int> LoopbackPort(const std::string& url);

// The gateway's arguments for a port: live quotes, or the demo history when
// the settings say "Services"/"Source" = "demo"; it ends once no program
// holds `usersLock`.
std::vector<std::string> GatewayArguments(const SettingsStore& settings, int port,
                                          const std::filesystem::path& shipped,
                                          const std::filesystem::path& usersLock);

// Makes sure something serves the settings' service URLs when they are on
// this machine: this program joins the users of the gateway on that port; a
// Corvane gateway that already answers there is used as it is; when nothing
// answers, `program` is started in `gateway`, its users' lock and its log in
// `runDir`. Returns the one message to tell the user when neither works (the
// port held by another program, the gateway missing or failing), naming the
// service URL.
std::optional<std::string> EnsureBundledGateway(const SettingsStore& settings, HttpClient& http,
                                                const std::filesystem::path& program,
                                                const std::filesystem::path& shipped,
                                                const std::filesystem::path& runDir,
                                                BundledGateway& gateway);

}  // namespace corvane
