/*
 * Chooses where the tool reads user settings and which service URLs a command uses. With Qt built
 * in, settings come from QSettingsStore; without it, from a fresh in-memory store.
 */
#include "cli/CliSettings.h"

#include "download/GatewayStartup.h"
#include "download/ServiceSettings.h"
#include "platform/InMemorySettingsStore.h"
#ifdef CORVANE_HAVE_QT
#include "platform/qt/QSettingsStore.h"
#endif

namespace corvane {

std::unique_ptr<SettingsStore> UserSettings() {
#ifdef CORVANE_HAVE_QT
    return std::make_unique<QSettingsStore>();
#else
    return std::make_unique<InMemorySettingsStore>();
#endif
}

std::optional<ServiceUrls> CommandServices(const CommandLine& line, CliContext& context) {
    // An explicit --services base skips both the settings and the gateway start.
    if (const auto base = line.Value("--services")) return AllServicesAt(*base);
    const std::unique_ptr<SettingsStore> settings = UserSettings();
    if (context.startServices) {
        const GatewayOutcome::State state = context.startServices(*settings);
        // A gateway serving the wrong source stops the command; an unavailable one is only
        // recorded in servicesFailed, and the URLs still come from the settings.
        if (state == GatewayOutcome::State::WrongSource) return std::nullopt;
        if (state == GatewayOutcome::State::Unavailable) context.servicesFailed = true;
    }
    return LoadServiceUrls(*settings);
}

}  // namespace corvane
