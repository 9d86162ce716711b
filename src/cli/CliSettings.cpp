#include "CliSettings.h"

#include "InMemorySettingsStore.h"
#include "ServiceSettings.h"
#ifdef CORVANE_HAVE_QT
#include "QSettingsStore.h"
#endif

namespace corvane {

std::unique_ptr<SettingsStore> UserSettings() {
#ifdef CORVANE_HAVE_QT
    return std::make_unique<QSettingsStore>();
#else
    return std::make_unique<InMemorySettingsStore>();
#endif
}

ServiceUrls CommandServices(const CommandLine& line, CliContext& context) {
    if (const auto base = line.Value("--services")) return AllServicesAt(*base);
    const std::unique_ptr<SettingsStore> settings = UserSettings();
    if (context.startServices && !context.startServices(*settings)) context.servicesFailed = true;
    return LoadServiceUrls(*settings);
}

}  // namespace corvane
