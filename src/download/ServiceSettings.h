#pragma once

#include <cstdint>
#include <string>

#include "download/CDownloader.h"
#include "platform/HttpClient.h"
#include "platform/SettingsStore.h"

namespace corvane {

inline constexpr const char* kServicesSection = "Services";
inline constexpr const char* kDefaultServiceUrl = "http://127.0.0.1:8470";

// The service base URLs from the settings (section "Services": HistoryUrl,
// QuoteUrl, ForexUrl), each defaulting to the bundled gateway.
ServiceUrls LoadServiceUrls(const SettingsStore& settings);
// The maker's server (symbol database, update check): "Services", "MakerUrl".
std::string LoadMakerUrl(const SettingsStore& settings);
// Every service at one base URL, as "--services URL" asks.
ServiceUrls AllServicesAt(const std::string& baseUrl);

// Where quotes come from: live quotes or the demo history, both through the
// bundled gateway, or the user's own service.
enum class DataSource { Live, Demo, Own };
struct DataSourceChoice {
    DataSource source = DataSource::Live;
    std::string ownUrl;  // the user's service, for Own

    bool operator==(const DataSourceChoice&) const = default;
};
DataSourceChoice LoadDataSource(const SettingsStore& settings);
// Writes "Source" and the history, quote and forex URLs the choice stands for.
void SaveDataSource(SettingsStore& settings, const DataSourceChoice& choice);

// How many requests a download run keeps in flight ("Services",
// "RequestsInFlight"): 4 by default, held between 1 (one at a time) and 16.
inline constexpr int kDefaultRequestsInFlight = 4;
inline constexpr int kMaxRequestsInFlight = 16;
int LoadRequestsInFlight(const SettingsStore& settings);
void SaveRequestsInFlight(SettingsStore& settings, int requests);

// Asks the history service at `historyUrl` for a month of MSFT's daily bars
// ending `today` (YYYYMMDD) and says, in a sentence, what came back.
std::string TestHistoryService(HttpClient& http, const std::string& historyUrl, std::int32_t today);

}  // namespace corvane
