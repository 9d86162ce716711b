#include "download/FetchSession.h"

#include "download/GatewayStartup.h"

#include <chrono>
#include <thread>

namespace corvane {

bool IsTransientError(const std::string& errorText) {
    for (const char* word : {"timed out", "reset", "invalid", "established"})
        if (errorText.find(word) != std::string::npos) return true;
    return false;
}

namespace {

// The gateway's own words after the status: its reason, less the words the
// message says anyway.
std::string UnreachableReason(const std::string& error) {
    const std::size_t colon = error.find(": ");
    std::string why = colon == std::string::npos ? error : error.substr(colon + 2);
    const std::string lead = "The quote provider could not be reached: ";
    if (why.starts_with(lead)) why.erase(0, lead.size());
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    return why;
}

}  // namespace

std::optional<std::vector<std::string>> FetchLines(FetchSession& session, const std::string& url) {
    for (int attempt = 0;; ++attempt) {
        HttpResult result = session.ahead ? session.ahead->Get(url) : session.http.Get(url);
        if (result.ok) return std::move(result.lines);
        if (result.abandoned) return std::nullopt;
        // Nothing took the first connection: no service is there to wait
        // for, and the retries would only add their growing pauses (eleven
        // seconds with the defaults) before the same message.
        const bool nothingThere = attempt == 0 && result.couldNotConnect;
        if (!nothingThere && IsTransientError(result.error) &&
            attempt < session.maxTransientRetries) {
            session.beforePause();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(session.retryPauseMs * (attempt + 1)));
            continue;
        }
        // Named, so the user sees which server (the bundled gateway, or another) failed.
        std::string text = "Service " + ServiceOf(url) + ": " + result.error;
        if (result.status == 503 && LoopbackPort(ServiceOf(url))) {
            // The gateway is there; the provider behind it is not.
            session.providerUnreachable = true;
            session.unreachableReason = UnreachableReason(result.error);
            text = "The live quote provider could not be reached: " + session.unreachableReason +
                   ". Tools > Settings > Data Source offers the demo history.";
        }
        session.prompt.Show(text.substr(0, 400), kNetworkErrorCaption, PromptIcon::None,
                            PromptButtons::Ok);
        session.stopFlag = 1;
        return std::nullopt;
    }
}

}  // namespace corvane
