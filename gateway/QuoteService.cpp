/*
 * Answers each request path from a daily price history, in one of several formats: CSV history
 * tables, one-line quote records, an index quote page, chart and statistics pages, plain-text
 * currency bars, a symbol file read from disk, and an update code. Query values are read through
 * Value and IntValue. QueryDate turns year, month and day keys into YYYYMMDD integers, which are
 * compared directly with bar dates. History tables go through a shared cache of formatted rows,
 * keyed by the address of the bars and the period, so a repeated request only slices text that is
 * already built; every other answer formats its bars on each request. Quote lines and the index
 * page both choose their bar through QuoteBar, which follows the configured quote day.
 */
#include "gateway/QuoteService.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gateway/HistoryRows.h"
#include "gateway/SymbolPages.h"
#include "gateway/TextFormat.h"

namespace corvane::gateway {
namespace {

// When a key repeats in the multimap, find returns one of its values. An absent key gives
// `fallback`, which is the empty string by default.
std::string Value(const Query& query, const std::string& key, const std::string& fallback = "") {
    const auto found = query.find(key);
    return found == query.end() ? fallback : found->second;
}

// A whole query value, pulled within the range of int32 so that sums and
// products of a few stay well inside int64. Not a number: `fallback`.
std::int64_t IntValue(const Query& query, const std::string& key, std::int64_t fallback) {
    // An absent key reads as empty text, so from_chars consumes nothing and the fallback is
    // returned.
    const std::string text = Value(query, key);
    const char* begin = text.data();
    std::int64_t value = 0;
    // from_chars reads only a leading integer and ignores whatever follows it, so "12abc" gives
    // 12. A leading '+' or a space is not a number and gives the fallback.
    const auto [last, error] = std::from_chars(begin, begin + text.size(), value);
    if (last == begin) return fallback;
    // On overflow, from_chars still moves past the digits, so the sign of the text picks the
    // bound: "-99999999999999999999" gives INT32_MIN.
    if (error == std::errc::result_out_of_range) return *begin == '-' ? INT32_MIN : INT32_MAX;
    // A value that fits int64 but not int32 is clamped, so "5000000000" gives 2147483647.
    return std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
}

// Without a format argument, to_chars writes the shortest text that reads back as the same double:
// 12.5 gives "12.5" and 3.0 gives "3". On failure the field reads "0".
std::string Number(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

// The cast truncates toward zero, so a volume of 1234.9 is sent as "1234".
std::string Whole(double value) {
    return std::to_string(static_cast<long long>(value));
}

Answer NotFound() {
    return {404, "text/html",
            "<html><head><title>Not Found</title></head>\n"
            "<body><h1>Not Found</h1></body></html>\n"};
}

// The title is escaped once and then used in both the title and the heading.
Answer Page(const std::string& title) {
    const std::string escaped = HtmlEscape(title);
    return {200, "text/html",
            "<html><head><title>" + escaped + "</title></head><body><h1>" + escaped +
                "</h1></body></html>\n"};
}

// The product page. Its meta line tells Corvane's programs which data this
// gateway serves, so that none of them stores demo prices as live ones.
Answer ProductPage(const std::string& mode) {
    // The mode is escaped because it is placed inside the quoted content attribute.
    return {200, "text/html",
            "<html><head><title>Corvane</title>\n<meta name=\"corvane-gateway\" content=\"" +
                HtmlEscape(mode) + "\">\n</head><body><h1>Corvane</h1></body></html>\n"};
}

// Prepended to every history table answer, even when the slice holds no rows.
constexpr std::string_view kHistoryHeader = "Date,Open,High,Low,Close,Volume,Adj Close\n";
// Some 300 histories of 50 years each.
constexpr std::size_t kHistoryRowsBudget = std::size_t{256} << 20;

// Any other code, including an empty or unknown one, means daily bars.
char PeriodOf(const std::string& code) {
    return code == "w" ? 'w' : code == "m" ? 'm' : 'd';
}

}  // namespace

// Year 2020, month 11 and day 31 give 2020*10000 + 12*100 + 31 = 20201231. When the year is
// present, a missing month counts as 0 and reads as 01, and a missing day reads as 1. A year that
// is present but not a number uses 1900.
std::int32_t QueryDate(const Query& query, const char* month, const char* day, const char* year,
                       std::int32_t fallback) {
    if (Value(query, year).empty()) return fallback;
    const std::int64_t date = IntValue(query, year, 1900) * 10000 +
                              (IntValue(query, month, 0) + 1) * 100 + IntValue(query, day, 1);
    // Each part is within int32 after IntValue, so the product of the year and 10000 stays near
    // 2.1e13, well inside int64, before the clamp.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(date, 0, 99999999));
}

// std::mutex cannot be moved, so holding the cache through a pointer keeps QuoteService movable.
// The cache starts empty and is filled only by HistoryTable.
QuoteService::QuoteService(DailyHistory history, ServiceOptions options)
    : history_(std::move(history)),
      options_(std::move(options)),
      historyRows_(std::make_unique<HistoryRowsCache>(kHistoryRowsBudget)) {}

// Paths must match exactly, and the first test that matches wins. Any other path gets the 404
// page.
Answer QuoteService::Handle(const std::string& path, const Query& query) const {
    if (path == "/table.csv") return HistoryTable(query);
    if (path == "/d/quotes.csv") return Quotes(query);
    if (path == "/q") return QuotePage(query);
    if (path == "/q/ta") return SymbolPage(query, true);
    if (path == "/q/ks") return SymbolPage(query, false);
    if (path == "/FOREXQUOTE.txt") return ForexQuotes(query);
    if (path == "/forum/symboldatabaseex2.txt") return SymbolDatabase();
    if (path == "/updates.asp") return Updates();
    if (path == "/corvane.htm") return ProductPage(options_.mode);
    // For "/crv123_setup.exe" the body echoes "123_setup.exe", the path after its first four
    // characters.
    if (path.starts_with("/crv") && path.ends_with("_setup.exe"))
        return {200, "application/octet-stream", "Corvane setup " + path.substr(4) + "\n"};
    return NotFound();
}

// Keys: s is the symbol, g the period, a..c the start date, d..f the end date, and y and z the
// first row and the row count.
Answer QuoteService::HistoryTable(const Query& query) const {
    const auto* bars = history_.Find(Value(query, "s"));
    if (bars == nullptr) return NotFound();
    const char period = PeriodOf(Value(query, "g", "d"));
    const std::int32_t from = QueryDate(query, "a", "b", "c", 0);
    const std::int32_t to = QueryDate(query, "d", "e", "f", 99999999);
    // Paging applies only when z is present; y on its own is ignored. A z that is not a number
    // asks for 200 rows, and a count of -1 means every row in range.
    const bool paged = query.count("z") > 0;
    const std::int64_t first = paged ? IntValue(query, "y", 0) : 0;
    const std::int64_t count = paged ? IntValue(query, "z", 200) : -1;

    // The lambda runs only when the cache misses, and it runs inside Rows, so capturing by
    // reference is enough. Weekly and monthly bars are aggregated only at that point. Each period
    // of a symbol is a separate entry.
    const auto rows = historyRows_->Rows({bars, period}, [&] {
        return period == 'd' ? HistoryRows(*bars) : HistoryRows(Aggregate(*bars, period));
    });
    // The slice points into the text of `rows`. The shared pointer keeps that text alive while it
    // is appended, even if the cache drops the entry in the meantime.
    const std::string_view slice = rows->Slice(from, to, first, count);
    std::string body;
    body.reserve(kHistoryHeader.size() + slice.size());
    body.append(kHistoryHeader).append(slice);
    return {200, "text/csv", std::move(body)};
}

// Scans from the newest bar back. With a quote day set, it takes the newest bar of that date;
// otherwise it takes the newest bar. `previous` is the bar just before it in the vector, whatever
// its date, or null for the first bar. It is left untouched when nothing matches, including for
// empty bars.
const DailyBar* QuoteService::QuoteBar(const std::vector<DailyBar>& bars,
                                       const DailyBar** previous) const {
    for (std::size_t i = bars.size(); i-- > 0;) {
        if (options_.today && bars[i].date != *options_.today) continue;
        *previous = i > 0 ? &bars[i - 1] : nullptr;
        return &bars[i];
    }
    return nullptr;
}

Answer QuoteService::Quotes(const Query& query) const {
    const std::string symbol = Value(query, "s");
    const auto* bars = history_.Find(symbol);
    // The f6 request answers with the share count even for a symbol that has no bars.
    if (Value(query, "f") == "f6") {
        const auto shares = history_.Shares(symbol);
        return {200, "text/csv", (shares ? Thousands(*shares) : "0") + "\n"};
    }
    const DailyBar* previous = nullptr;
    // Like the real service, no quote line for an index: its value is on the quote page.
    const DailyBar* bar = bars && !symbol.starts_with("^") ? QuoteBar(*bars, &previous) : nullptr;
    // Unknown symbols, indexes and symbols with no bar on the quote day all get the symbol echoed
    // with zero and N/A fields.
    if (bar == nullptr)
        return {200, "text/csv", "\"" + symbol + "\",0.00,\"N/A\",N/A,N/A,N/A,N/A,N/A\n"};
    // Without an earlier bar, the change is reported as 0.
    const double change = previous ? bar->close - previous->close : 0;
    // YYYYMMDD becomes M/D/YYYY without padding: 20240305 gives "3/5/2024".
    const std::string date = std::to_string(bar->date / 100 % 100) + "/" +
                             std::to_string(bar->date % 100) + "/" +
                             std::to_string(bar->date / 10000);
    return {200, "text/csv",
            "\"" + symbol + "\"," + Number(bar->close) + ",\"" + date + "\"," + Number(change) +
                "," + Number(bar->open) + "," + Number(bar->high) + "," + Number(bar->low) + "," +
                Whole(bar->volume) + "\n"};
}

// Only index symbols, which begin with '^', get a quote table. Every other symbol, or a symbol
// with no bar, gets a plain page with status 200.
Answer QuoteService::QuotePage(const Query& query) const {
    const std::string symbol = Value(query, "s");
    const auto* bars = history_.Find(symbol);
    const DailyBar* previous = nullptr;
    const DailyBar* bar = bars ? QuoteBar(*bars, &previous) : nullptr;
    if (bar == nullptr || !symbol.starts_with("^")) return Page("No quote for " + symbol);
    std::string body = "<html><head><title>" + HtmlEscape(symbol) + "</title></head><body>\n";
    body += "<div>U.S. Markets closed " + MonthDay(bar->date) + ", 4:00PM ET</div>\n";
    body += "<table>\n";
    body += "<tr><th>Index Value:</th><td><b>" + Money(bar->close) + "</b></td></tr>\n";
    body += "<tr><th>Trade Time:</th><td>" + MonthDay(bar->date) + "</td></tr>\n";
    body += "<tr><th>Open:</th><td>" + Money(bar->open) + "</td></tr>\n";
    body += "<tr><th>Day's Range:</th><td><span>" + Money(bar->low) + "</span> - <span>" +
            Money(bar->high) + "</span></td></tr>\n";
    body += "<tr><th>Volume:</th><td>" + WholeThousands(bar->volume) + "</td></tr>\n";
    body += "</table></body></html>\n";
    return {200, "text/html", body};
}

Answer QuoteService::SymbolPage(const Query& query, bool chart) const {
    const std::string symbol = Value(query, "s");
    std::string key = symbol;
    const std::vector<DailyBar>* bars = history_.Find(key);
    // The store holds a currency pair as a symbol with "$", the pair its last six characters.
    if (bars == nullptr && symbol.find('$') != std::string::npos && symbol.size() >= 6) {
        key = symbol.substr(symbol.size() - 6);
        bars = history_.Find(key);
    }
    // The page builders read bars.back(), so an empty history must be stopped here.
    if (bars == nullptr || bars->empty()) return UnknownSymbolPage(symbol);
    const PageSubject subject{symbol, *bars, history_.ShiftDays(key), options_.demo};
    return chart ? ChartPage(subject) : StatisticsPage(subject);
}

// The pair is upper-cased before the lookup. p=9 gives weekly bars, p=10 monthly bars, and any
// other value daily bars.
Answer QuoteService::ForexQuotes(const Query& query) const {
    const std::string pair = UpperCase(Value(query, "f"));
    const auto* bars = history_.Find(pair);
    if (bars == nullptr || pair.empty()) return NotFound();
    const std::string p = Value(query, "p", "8");
    const char period = p == "9" ? 'w' : p == "10" ? 'm' : 'd';
    // For daily bars this copies the whole history, so that both cases can go through one vector.
    const std::vector<DailyBar> periodBars = period == 'd' ? *bars : Aggregate(*bars, period);
    const std::int32_t from = QueryDate(query, "mf", "df", "yf", 0);
    const std::int32_t to = QueryDate(query, "mt", "dt", "yt", 99999999);
    const char letter = period == 'w' ? 'W' : period == 'm' ? 'M' : 'D';
    std::string body;
    // Each line holds the pair, a period letter, the YYYYMMDD date, a fixed 000000 time, the four
    // prices and a volume of 0. A range with no bars gives an empty body that still has status
    // 200.
    for (const DailyBar& bar : periodBars) {
        if (bar.date < from || bar.date > to) continue;
        body += pair + "," + letter + "," + std::to_string(bar.date) + ",000000," +
                Number(bar.open) + "," + Number(bar.high) + "," + Number(bar.low) + "," +
                Number(bar.close) + ",0\n";
    }
    return {200, "text/plain", body};
}

Answer QuoteService::SymbolDatabase() const {
    // The file is read whole in binary mode and sent unchanged. A file that is missing or
    // unreadable gives 404.
    std::ifstream in(options_.shareDir / "SymbolDatabaseEx2.dta", std::ios::binary);
    if (!in) return NotFound();
    return {200, "text/plain",
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

Answer QuoteService::Updates() const {
    // An empty version gives "0\n"; otherwise the answer is "1" followed by the version, so "512"
    // gives "1512\n".
    return {200, "text/plain",
            options_.latestVersion.empty() ? "0\n" : "1" + options_.latestVersion + "\n"};
}

}  // namespace corvane::gateway
