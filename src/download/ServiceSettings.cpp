/*
 * Reads and writes the "Services" settings: the history, quote and forex base URLs, the maker URL,
 * the number of requests in flight and the data source choice. It also runs a one-sentence check
 * of a history service. Every URL read or written goes through WithoutTrailingSlash, so joining it
 * with a path that starts with "/" never doubles the slash. LoadDataSource works the choice out
 * from the stored history URL: any URL other than the default means Own, and otherwise the
 * "Source" key picks Demo or Live. SaveDataSource writes the keys that LoadDataSource reads back.
 */
#include "download/ServiceSettings.h"

#include <algorithm>

#include "download/HistorySource.h"
#include "platform/CalendarDate.h"

namespace corvane {
namespace {

// Base URLs are joined with paths that begin with "/".
std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The last message a fetch would have shown, kept for a sentence of our own.
class KeptMessage : public Prompt {
public:
    // Keeps the text and answers Ok, so the fetch goes on as if the user had dismissed the
    // message; the title, icon and buttons are dropped.
    PromptAnswer Show(const std::string& text, const std::string&, PromptIcon,
                      PromptButtons) override {
        text_ = text;
        return PromptAnswer::Ok;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Turns YYYYMMDD into MM/DD/YYYY: 20240315 gives "03/15/2024". A value whose digits are not
// exactly eight, such as a negative one or a year below 1000, is shown as its plain digits.
std::string ShownDate(std::int32_t yyyymmdd) {
    const std::string digits = std::to_string(yyyymmdd);
    if (digits.size() != 8) return digits;
    return digits.substr(4, 2) + "/" + digits.substr(6, 2) + "/" + digits.substr(0, 4);
}

}  // namespace

ServiceUrls LoadServiceUrls(const SettingsStore& settings) {
    auto read = [&](const char* key) {
        return WithoutTrailingSlash(settings.ReadString(kServicesSection, key, kDefaultServiceUrl));
    };
    // Each key falls back to the default gateway URL when it is absent.
    return ServiceUrls{read("HistoryUrl"), read("QuoteUrl"), read("ForexUrl")};
}

std::string LoadMakerUrl(const SettingsStore& settings) {
    return WithoutTrailingSlash(
        settings.ReadString(kServicesSection, "MakerUrl", kDefaultServiceUrl));
}

ServiceUrls AllServicesAt(const std::string& baseUrl) {
    const std::string url = WithoutTrailingSlash(baseUrl);
    return ServiceUrls{url, url, url};
}

int LoadRequestsInFlight(const SettingsStore& settings) {
    const int requests =
        settings.ReadInt(kServicesSection, "RequestsInFlight", kDefaultRequestsInFlight);
    // A stored value out of range is clamped rather than rejected: 0 or a negative value reads as
    // 1, and 40 reads as 16.
    return std::clamp(requests, 1, kMaxRequestsInFlight);
}

void SaveRequestsInFlight(SettingsStore& settings, int requests) {
    // Clamped on writing as well, so the store only ever holds a value from 1 to 16.
    settings.WriteInt(kServicesSection, "RequestsInFlight",
                      std::clamp(requests, 1, kMaxRequestsInFlight));
}

DataSourceChoice LoadDataSource(const SettingsStore& settings) {
    const std::string history = LoadServiceUrls(settings).history;
    if (history != kDefaultServiceUrl) return {DataSource::Own, history};
    const bool demo = settings.ReadString(kServicesSection, "Source", "live") == "demo";
    return {demo ? DataSource::Demo : DataSource::Live, ""};
}

void SaveDataSource(SettingsStore& settings, const DataSourceChoice& choice) {
    const bool own = choice.source == DataSource::Own;
    // Live and Demo both point every service at the default gateway, and only the "Source" key
    // tells them apart. Own writes "live" as its Source, which LoadDataSource ignores while the
    // history URL differs from the default.
    const std::string url = own ? WithoutTrailingSlash(choice.ownUrl) : kDefaultServiceUrl;
    settings.WriteString(kServicesSection, "Source",
                         choice.source == DataSource::Demo ? "demo" : "live");
    for (const char* key : {"HistoryUrl", "QuoteUrl", "ForexUrl"})
        settings.WriteString(kServicesSection, key, url);
}

std::string TestHistoryService(HttpClient& http, const std::string& historyUrl,
                               std::int32_t today) {
    KeptMessage kept;
    FetchSession session{http, kept};
    // One retry with a short pause keeps the test quick when the service does not answer.
    session.maxTransientRetries = 1;
    session.retryPauseMs = 100;
    // The window runs from 31 days before `today` up to `today`.
    const HistoryFetch fetch = FetchHistory(session, historyUrl, "MSFT", AddDays(today, -31), today,
                                            Periodicity::Daily, DownloadMode::Overwrite);
    // The checks run in order. A rejection comes first, then an unreachable provider, then a
    // failure or an empty result, and success comes last.
    if (fetch.status == FetchStatus::Rejected)
        return historyUrl + " answered, but does not know MSFT.";
    if (session.providerUnreachable)
        return "The live quote provider could not be reached: " + session.unreachableReason +
               ". The demo history works without a network.";
    // The kept text is the last message the fetch tried to show; it is added only when there was
    // one.
    if (fetch.status == FetchStatus::Failed || fetch.rows.empty())
        return historyUrl + " gave no bars of MSFT" +
               (kept.Text().empty() ? std::string(".") : ": " + kept.Text());
    return historyUrl + " answered with " + std::to_string(fetch.rows.size()) +
           " daily bars of MSFT, the last dated " + ShownDate(fetch.rows.back().date) + ".";
}

}  // namespace corvane
