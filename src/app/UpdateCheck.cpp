/*
 * Decides when the start-up update check is due and asks the maker's server for a newer version.
 * NormalisedLastUpdate turns the stored date into something usable, IsUpdateCheckDue counts the
 * days from it to today, AskForUpdate sends the request and retries only on timeouts, and
 * ParseUpdateAnswer turns the server's first answer line into an offer.
 */
#include "app/UpdateCheck.h"

#include <chrono>
#include <thread>

#include "platform/CalendarDate.h"

namespace corvane {

std::string NormalisedLastUpdate(const std::string& lastUpdate) {
    // The length and digit tests run before std::stoi, so stoi never sees an empty or non-numeric
    // string; only an eight-digit value that also forms a valid date is kept.
    if (lastUpdate.size() == 8 && lastUpdate.find_first_not_of("0123456789") == std::string::npos &&
        IsValidDate(std::stoi(lastUpdate)))
        return lastUpdate;
    return "20070101";
}

bool IsUpdateCheckDue(const std::string& lastUpdate, int periodicity, const LocalDateTime& now) {
    // An empty or broken stored date becomes 20070101, so the day count is large and any of the
    // three periods is due at once.
    const int days = DaysBetween(std::stoi(NormalisedLastUpdate(lastUpdate)), now.YyyyMmDd());
    switch (periodicity) {
        case 0:
            return days > 0;
        case 1:
            return days > 7;
        case 2:
            return days > 30;
        default:
            return false;
    }
}

std::optional<UpdateOffer> ParseUpdateAnswer(const std::string& firstLine) {
    // A line that is empty or does not start with '1' offers nothing; after the '1', trailing
    // carriage returns and spaces are dropped before the code length is judged.
    if (firstLine.empty() || firstLine[0] != '1') return std::nullopt;
    std::string code = firstLine.substr(1);
    while (!code.empty() && (code.back() == '\r' || code.back() == ' ')) code.pop_back();
    // One-digit major versions have six-digit codes (108001), two-digit ones seven (1000001).
    const std::size_t major = code.size() == 6 ? 1 : 2;
    // For the answer "1108001" the code is "108001" (six digits, major 1), so setupCode is "108"
    // and versionText is "1" + ".08" + ".001" = "1.08.001"; for "1000001" the major takes two
    // digits and setupCode is "1000".
    UpdateOffer offer;
    offer.setupCode = code.substr(0, major + 2);
    offer.versionText = code.substr(0, major);
    if (code.size() > major) offer.versionText += "." + code.substr(major, 2);
    if (code.size() > major + 2) offer.versionText += "." + code.substr(major + 2);
    return offer;
}

UpdateAnswer AskForUpdate(HttpClient& http, const std::string& makerUrl, int versionNumber,
                          int timeoutRetries, int pauseMs) {
    const std::string url =
        makerUrl + "/updates.asp?version=" + std::to_string(versionNumber) + "&productid=1";
    // With the default five retries at most six requests are made; any error without "timed out"
    // in its text ends the loop at once.
    for (int attempt = 0;; ++attempt) {
        HttpResult result = http.Get(url);
        if (result.ok) {
            UpdateAnswer answer{true, "", std::nullopt};
            // A reached server with an empty body counts as reached, with no offer.
            if (!result.lines.empty()) answer.offer = ParseUpdateAnswer(result.lines.front());
            return answer;
        }
        const bool timedOut = result.error.find("timed out") != std::string::npos;
        if (!timedOut || attempt >= timeoutRetries) return UpdateAnswer{false, result.error, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

}  // namespace corvane
