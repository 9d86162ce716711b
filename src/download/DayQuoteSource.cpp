/*
 * Fetches one day's quote for a security and stores it as a price bar. FetchDayQuote asks the CSV
 * quote service first and, when its first line holds no quote, falls back to the "/q" HTML page,
 * which is parsed only for index symbols. Both parsers give a DayQuote dated in the entry's own
 * form: CYYMMDD when the entry's first date has fewer than eight digits, else YYYYMMDD.
 * WriteDayQuote then opens the symbol's price file, rewrites or appends one bar and always closes
 * the file, so the entry's dates follow the bars.
 */
#include "download/DayQuoteSource.h"

#include <cstdlib>

#include "download/DownloadReport.h"
#include "download/HistorySource.h"
#include "download/QueryText.h"
#include "platform/CalendarDate.h"
#include "store/Coding.h"

namespace corvane {
namespace {

constexpr const char* kMonths[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                   "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

// Symbols holding '$' (currency pairs) or '&' get no day quote request at all.
bool NoQuoteFor(const std::string& symbol) {
    return symbol.find('$') != std::string::npos || symbol.find('&') != std::string::npos;
}

// Commas and double quotes are removed before parsing, so "\"1,234.50\"" reads as 1234.5. Leading
// blanks and tabs are skipped. Text with no leading number, or only blanks, gives no value rather
// than 0.
std::optional<double> ReadDecimal(std::string text) {
    std::erase(text, ',');
    std::erase(text, '"');
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + begin, &end);
    if (end == text.c_str() + begin) return std::nullopt;
    return value;
}

// A low entry gets the CYYMMDD form through ToShortDate. An extended entry keeps YYYYMMDD
// unchanged.
std::int32_t InTargetForm(std::int32_t yyyymmdd, bool lowEntry) {
    return lowEntry ? TruncateToInt(ToShortDate(yyyymmdd)) : yyyymmdd;
}

// "3/15/2005" (quotes around it allowed) as YYYYMMDD.
std::optional<std::int32_t> ParseUsDate(std::string text) {
    std::erase(text, '"');
    int month = 0, day = 0, year = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d", &month, &day, &year) != 3) return std::nullopt;
    // MakeDate builds YYYYMMDD from the parts, so "3/15/2005" becomes MakeDate(2005, 3, 15). An
    // impossible day such as 2/30 fails IsValidDate and gives no value.
    const std::int32_t date = MakeDate(year, month, day);
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

// The number after a label: back from the first `anchor` to the nearest '>',
// then up to the next '<'. `next` receives where that '<' stands.
std::optional<double> NumberAfter(const std::string& line, std::size_t from, char anchor,
                                  std::size_t* next = nullptr) {
    // The anchor is a character inside the number itself: '.' for prices, ',' for volumes. For
    // "<b>1,234.56</b>" the search finds the '.', backs up to the '>' and ends at the '<', giving
    // 1234.56. A number without its anchor on that line is not found.
    const std::size_t mark = line.find(anchor, from);
    if (mark == std::string::npos) return std::nullopt;
    const std::size_t open = line.rfind('>', mark);
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = line.find('<', open);
    if (next != nullptr) *next = close;
    // When no '<' follows, npos makes substr run to the end of the line.
    return ReadDecimal(
        line.substr(open + 1, close == std::string::npos ? close : close - open - 1));
}

// "Mar 15" after a label, up to `end`, as a date of the current year.
std::optional<std::int32_t> MonthDayAfter(const std::string& line, std::size_t from, char end,
                                          int year) {
    std::size_t best = std::string::npos;
    int month = 0;
    // The earliest month name after `from` wins, whichever month it is. The trailing space in each
    // name is part of the match, which is why the day starts four characters past it.
    for (int m = 0; m < 12; ++m) {
        const std::size_t at = line.find(kMonths[m], from);
        if (at < best) best = at, month = m + 1;
    }
    if (best == std::string::npos) return std::nullopt;
    const std::size_t stop = line.find(end, best);
    const std::string text =
        line.substr(best + 4, stop == std::string::npos ? stop : stop - best - 4);
    // For "Mar 15, 2005" the text between the name and ',' is "15", giving MakeDate(currentYear,
    // 3, 15). If `end` is missing, atoi still reads only the leading digits of the rest.
    const int day = std::atoi(text.c_str());
    const std::int32_t date = MakeDate(year, month, day);
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

}  // namespace

std::optional<DayQuote> ParseQuoteLine(const std::string& line, bool lowEntry) {
    const std::vector<std::string> fields = SplitFields(line);
    // At least eight fields are needed. Field 1 is the last price, field 2 the date, fields 4 to 6
    // open, high and low, and field 7 onward the volume.
    if (fields.size() < 8) return std::nullopt;
    const auto last = ReadDecimal(fields[1]);
    // A missing or zero last price means the service has no quote for the symbol. The caller then
    // tries the index page.
    if (!last || *last == 0) return std::nullopt;
    const auto date = ParseUsDate(fields[2]);
    if (!date) return std::nullopt;
    std::string rest = fields[7];
    // Fields past the eighth are joined onto it, so a volume whose digits were split across fields
    // reads as one number.
    for (std::size_t i = 8; i < fields.size(); ++i) rest += fields[i];
    DayQuote quote;
    quote.date = InTargetForm(*date, lowEntry);
    quote.close = *last;
    quote.open = ReadDecimal(fields[4]).value_or(0);
    quote.high = ReadDecimal(fields[5]).value_or(0);
    quote.low = ReadDecimal(fields[6]).value_or(0);
    // Open, high, low and volume default to 0 when unreadable. The volume is divided by 100, so
    // 123400 is stored as 1234.
    quote.volume = ReadDecimal(rest).value_or(0) * 0.01;
    return quote;
}

std::optional<DayQuote> ParseIndexPage(const std::vector<std::string>& lines, bool lowEntry,
                                       int currentYear) {
    std::optional<double> open, high, low, close, volume;
    std::optional<std::int32_t> date;
    // Each label is looked for on every line, and a later match replaces an earlier one. A date is
    // replaced only when it parses, while a number is replaced even when it reads as nothing.
    for (const std::string& line : lines) {
        if (auto at = line.find("U.S. Markets"); at != std::string::npos)
            if (auto d = MonthDayAfter(line, at, ',', currentYear)) date = d;
        if (auto at = line.find("Trade Time:"); at != std::string::npos)
            if (auto d = MonthDayAfter(line, at, '<', currentYear)) date = d;
        if (auto at = line.find("Index Value:"); at != std::string::npos)
            close = NumberAfter(line, at, '.');
        if (auto at = line.find("Open:"); at != std::string::npos)
            open = NumberAfter(line, at, '.');
        if (auto at = line.find("Day's Range:"); at != std::string::npos) {
            std::size_t next = std::string::npos;
            // The range holds low then high on one line. `next` marks the '<' ending the low, so
            // the high is searched only after it.
            low = NumberAfter(line, at, '.', &next);
            if (next != std::string::npos) high = NumberAfter(line, next, '.');
        }
        if (auto at = line.find("Volume:"); at != std::string::npos)
            volume = NumberAfter(line, at, ',');
    }
    if (!date || !close || !open || !low || !high) return std::nullopt;
    return DayQuote{InTargetForm(*date, lowEntry), *open, *high, *low, *close, volume.value_or(0)};
}

int WriteDayQuote(StoreWriter& writer, const QuoteTarget& target, const DayQuote& quote) {
    if (writer.OpenPriceFileBySymbol(target.symbol) != Result::Ok) return kResultNotStored;
    // Price records are always CYYMMDD, whatever form the entry keeps.
    const PriceBar bar{TruncateToInt(ToShortDate(ToLongDate(quote.date))),
                       static_cast<float>(quote.open),
                       static_cast<float>(quote.high),
                       static_cast<float>(quote.low),
                       static_cast<float>(quote.close),
                       static_cast<float>(quote.volume),
                       0};
    // The file's last bar decides, not the entry's date, which may run ahead.
    const std::optional<std::int32_t> fileLast = writer.GetLastBarDate();
    // Both dates are compared in long form, because the file's bar and the quote may be kept in
    // different forms.
    const std::int32_t last = fileLast ? ToLongDate(*fileLast) : 0;
    const std::int32_t date = ToLongDate(quote.date);
    Result written = Result::Ok;
    int added = 0;
    // A quote for the file's last date replaces that bar, so repeated runs on one day keep a
    // single bar.
    if (fileLast && date == last) {
        written = writer.OverwriteLastBar(bar);
        added = 1;
    } else if (fileLast && IsValidDate(last) && last < date && DaysBetween(last, date) <= 5) {
        written = writer.AppendBar(bar);
        added = 1;
    }
    // Closing sets the entry's dates from the bars.
    if (writer.ClosePriceFile() != Result::Ok) written = Result::Failed;
    // A failure to open, write or close gives kResultNotStored. Otherwise the result is the count
    // of bars written, 0 or 1.
    return written == Result::Ok ? added : kResultNotStored;
}

std::optional<std::string> DayQuoteUrl(const std::string& quoteBaseUrl, const std::string& symbol) {
    if (NoQuoteFor(symbol)) return std::nullopt;
    return quoteBaseUrl + "/d/quotes.csv?s=" + PercentEncode(symbol) + "&f=sl1d1c1ohgv";
}

namespace {

// The "/q" page of an index ("^" in its symbol).
std::optional<DayQuote> FetchIndexPage(FetchSession& session, const Clock& clock,
                                       const std::string& quoteBaseUrl, const QuoteTarget& target) {
    if (NoQuoteFor(target.symbol)) return std::nullopt;
    const auto lines = FetchLines(session, quoteBaseUrl + "/q?s=" + PercentEncode(target.symbol));
    // The page is requested before the '^' check, but only a symbol holding '^' is parsed.
    if (!lines || target.symbol.find('^') == std::string::npos) return std::nullopt;
    // firstDate below 10,000,000 has at most seven digits, so it is CYYMMDD. For example, 20050315
    // is eight digits and therefore extended.
    return ParseIndexPage(*lines, target.firstDate < 10'000'000, clock.Now().year);
}

}  // namespace

std::optional<DayQuote> FetchDayQuote(FetchSession& session, const Clock& clock,
                                      const std::string& quoteBaseUrl, const QuoteTarget& target) {
    const std::optional<std::string> url = DayQuoteUrl(quoteBaseUrl, target.symbol);
    if (!url) return std::nullopt;
    const auto lines = FetchLines(session, *url);
    if (!lines) return std::nullopt;
    const bool lowEntry = target.firstDate < 10'000'000;
    // An empty answer gives nothing and does not try the index page. A failed request has already
    // been shown by the session.
    if (lines->empty()) return std::nullopt;
    if (const auto quote = ParseQuoteLine(lines->front(), lowEntry)) return quote;
    return FetchIndexPage(session, clock, quoteBaseUrl, target);
}

}  // namespace corvane
