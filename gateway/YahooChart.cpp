/*
 * Reads the JSON answer of the chart service into dated bars, and spells symbols the way that
 * service expects. The accessors Member, First, Text, Value, Integer and Number return null, a
 * fallback or NaN instead of throwing, so ParseChart can walk any shape. Dates come from
 * ZoneScope, which sets TZ to the exchange's zone under one process-wide mutex and restores it on
 * destruction. ParseChart holds one scope for its whole run and converts every timestamp and split
 * date through it.
 */
#include "gateway/YahooChart.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

namespace corvane::gateway {
namespace {

using nlohmann::json;

// Accessors that never throw: the answer comes from outside and may hold
// anything where a field is expected.
const json& Member(const json& object, const char* key) {
    // One static null serves every call, because the returned reference needs an object that
    // outlives the call.
    static const json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

const json& First(const json& array) {
    static const json kNull;
    return array.is_array() && !array.empty() ? array[0] : kNull;
}

std::string Text(const json& object, const char* key, const std::string& fallback) {
    const json& value = Member(object, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

std::optional<double> Value(const json& object, const char* key) {
    const json& value = Member(object, key);
    // is_number also covers integers, so a price sent as an integer still reads as a double.
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<std::int64_t> Integer(const json& object, const char* key) {
    const json& value = Member(object, key);
    // Only integer JSON numbers count here: a timestamp sent as 1.7e9 reads as none.
    if (!value.is_number_integer()) return std::nullopt;
    return value.get<std::int64_t>();
}

double Number(const json& array, std::size_t i) {
    // NaN marks a missing cell, including a null in the arrays for a day without trade. Callers
    // test for it with isnan.
    if (!array.is_array() || i >= array.size() || !array[i].is_number()) return NAN;
    return array[i].get<double>();
}

// Makes the C library's local time that of one zone while it lives. TZ is
// process-wide, so zone scopes take turns; each costs one zone-file load.
class ZoneScope {
public:
    // lock_ is the first member initialised, so the environment is only changed while the mutex is
    // held. An empty zone name counts as UTC.
    explicit ZoneScope(const std::string& timezone) : lock_(Mutex()) {
        const char* previous = std::getenv("TZ");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_) previous_ = previous;
        setenv("TZ", timezone.empty() ? "UTC" : timezone.c_str(), 1);
        // tzset makes the C library read TZ again now, rather than at some later call.
        tzset();
    }
    // The destructor body runs before lock_ is destroyed, so TZ is restored and reloaded while the
    // mutex is still held.
    ~ZoneScope() {
        if (hadPrevious_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::int32_t DateOf(std::int64_t epochSeconds) const {
        const std::time_t moment = static_cast<std::time_t>(epochSeconds);
        std::tm local{};
        // A moment far outside the calendar has no date.
        if (localtime_r(&moment, &local) == nullptr || local.tm_year < -1900 ||
            local.tm_year > 9999 - 1900)
            return 0;
        // For example, 7 Nov 2013 packs as 2013*10000 + 11*100 + 7 = 20131107.
        return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> lock_;
    bool hadPrevious_ = false;
    std::string previous_;
};

}  // namespace

std::int32_t LocalDate(std::int64_t epochSeconds, const std::string& timezone) {
    return ZoneScope(timezone).DateOf(epochSeconds);
}

std::optional<ChartAnswer> ParseChart(const std::string& text) {
    // With exceptions off, bad text parses to a discarded value, which is no object, so the check
    // below returns nothing.
    const json document = json::parse(text, nullptr, false);
    const json& chart = Member(document, "chart");
    if (!chart.is_object()) return std::nullopt;
    ChartAnswer answer;
    // An error object yields an answer with no bars. notFound is set only for that exact code, and
    // any other error comes back as an empty answer.
    if (Member(chart, "error").is_object()) {
        answer.notFound = Text(Member(chart, "error"), "code", "") == "Not Found";
        return answer;
    }
    const json& results = Member(chart, "result");
    if (!results.is_array() || results.empty() || !results[0].is_object()) return std::nullopt;
    const json& result = results[0];
    const json& meta = Member(result, "meta");
    answer.timezone = Text(meta, "exchangeTimezoneName", "UTC");
    answer.marketPrice = Value(meta, "regularMarketPrice").value_or(0);
    // One scope covers the rest of the parse, so the ZoneScopes of other threads wait until
    // ParseChart returns.
    const ZoneScope zone(answer.timezone);
    if (const auto time = Integer(meta, "regularMarketTime"))
        answer.marketDate = zone.DateOf(*time);

    std::map<std::int64_t, double> splits;  // date -> factor
    const json& splitEvents = Member(Member(result, "events"), "splits");
    if (splitEvents.is_object())
        for (const auto& [key, split] : splitEvents.items()) {
            const double numerator = Value(split, "numerator").value_or(1);
            const double denominator = Value(split, "denominator").value_or(1);
            const auto date = Integer(split, "date");
            // Each split is keyed by its epoch time, and a missing side counts as 1. A split
            // without a date, or with a side of zero or less, is dropped.
            if (date && numerator > 0 && denominator > 0) splits[*date] = numerator / denominator;
        }

    const json& timestamps = Member(result, "timestamp");
    const json& quote = First(Member(Member(result, "indicators"), "quote"));
    const json& adjclose =
        Member(First(Member(Member(result, "indicators"), "adjclose")), "adjclose");
    const json &opens = Member(quote, "open"), &highs = Member(quote, "high"),
               &lows = Member(quote, "low"), &closes = Member(quote, "close"),
               &volumes = Member(quote, "volume");
    // The other arrays are indexed by the same i, and any that are shorter give NaN for the
    // missing rows.
    for (std::size_t i = 0; timestamps.is_array() && i < timestamps.size(); ++i) {
        if (!timestamps[i].is_number_integer()) continue;
        const std::int64_t when = timestamps[i].get<std::int64_t>();
        const double open = Number(opens, i), high = Number(highs, i), low = Number(lows, i),
                     close = Number(closes, i);
        if (std::isnan(open) || std::isnan(high) || std::isnan(low) || std::isnan(close)) continue;
        const std::int32_t day = zone.DateOf(when);
        if (day == 0) continue;
        double factor = 1;
        for (const auto& [date, ratio] : splits)
            if (zone.DateOf(date) > day) factor *= ratio;
        const double volume = Number(volumes, i);
        const double adjusted = Number(adjclose, i);
        answer.bars.push_back({day, open * factor, high * factor, low * factor, close * factor,
                               std::isnan(volume) ? 0 : volume / factor,
                               std::isnan(adjusted) ? close : adjusted});
    }
    return answer;
}

std::string YahooSymbol(const std::string& symbol) {
    static const std::set<std::string> kExchangeSuffixes = {
        "L",  "DE", "F",  "PA", "MI", "AS", "BR", "MC", "LS", "SW", "VI", "ST", "OL",
        "CO", "HE", "IR", "WA", "PR", "BD", "AT", "IS", "TO", "V",  "CN", "NE", "MX",
        "SA", "BA", "SN", "AX", "NZ", "HK", "SS", "SZ", "T",  "KS", "KQ", "TW", "TWO",
        "SI", "BK", "JK", "KL", "NS", "BO", "TA", "SR", "QA", "KW", "JO", "CA", "IL",
        "SG", "DU", "HM", "MU", "BE", "XC", "VX", "TL", "RG", "VS", "IC", "TI"};
    std::string upper = UpperCase(symbol);
    // A symbol holding '$' and at least six characters is read as a currency pair from its last
    // six characters: "X$EURUSD" gives "EURUSD=X".
    if (upper.find('$') != std::string::npos && upper.size() >= 6)
        return YahooPairSymbol(upper.substr(upper.size() - 6));
    const std::size_t dot = upper.rfind('.');
    // rfind looks only at the last dot. A symbol with no dot, a leading dot or a leading '^' is
    // returned unchanged.
    if (dot == std::string::npos || dot == 0 || upper[0] == '^') return upper;
    // A known suffix after the last dot keeps the dot. Any other suffix is taken as a share class.
    if (kExchangeSuffixes.count(upper.substr(dot + 1))) return upper;
    // For example, "BRK.B" becomes "BRK-B".
    upper[dot] = '-';
    return upper;
}

std::string YahooPairSymbol(const std::string& pair) {
    return UpperCase(pair) + "=X";
}

}  // namespace corvane::gateway
