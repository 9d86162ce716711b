/*
 * Builds query URLs for a CSV price-history service, parses its answer lines into dated rows of
 * six numbers, and turns a row into a stored bar. FetchHistory drives the parsing: for each page
 * it builds a URL with BuildHistoryUrl, reads the lines through FetchLines and parses them with
 * ReadHistoryResponse. It then puts that page's rows in front of those gathered so far. Only
 * symbols containing a dot are paged.
 */
#include "download/HistorySource.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "download/ForexSource.h"
#include "download/QueryText.h"
#include "platform/CalendarDate.h"
#include "store/Coding.h"

namespace corvane {
namespace {

// A dotted symbol's page number times this gives its y offset, and a page with exactly this many
// row lines means another page may follow.
constexpr int kRowsPerPage = 200;
// Far beyond any real history (100,000 rows); a service that always answers a
// full page must not hold the run for ever.
constexpr int kMaxPages = 500;
constexpr int kRowFields = 7;

// True only when the whole text is an integer: from_chars stops at the first non-digit, so "12a"
// fails because ptr is not at the end.
bool ParseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

// Leading spaces, tabs and quotes are skipped, and trailing text after the number is ignored, so
// "12.5\"" gives 12.5; an empty or non-numeric field gives 0.
float ParseNumber(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t\"");
    if (begin == std::string_view::npos) return 0;
    float value = 0;
    auto [ptr, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

// Writes three query parameters for a YYYYMMDD date with a zero-based month: 20240315 gives month
// 02, day 15 and year 2024.
std::string DateQuery(std::int32_t date, const char* month, const char* day, const char* year) {
    return std::string("&") + month + "=" + TwoDigits(date / 100 % 100 - 1) + "&" + day + "=" +
           TwoDigits(date % 100) + "&" + year + "=" + std::to_string(date / 10000);
}

// Any periodicity other than weekly or monthly asks for daily rows.
const char* PeriodCode(Periodicity periodicity) {
    switch (periodicity) {
        case Periodicity::Weekly:
            return "w";
        case Periodicity::Monthly:
            return "m";
        default:
            return "d";
    }
}

// The first fields of a row, split where they stand; none when it has fewer.
std::optional<std::array<std::string_view, kRowFields>> RowFields(std::string_view line) {
    // Each field runs to the next comma or to the line's end. A seventh field still fits when it
    // ends the line, because start only passes the end after it. With six fields, start is beyond
    // the end on the seventh turn, so the row gets no value. Fields past the seventh are ignored.
    std::array<std::string_view, kRowFields> fields;
    std::size_t start = 0;
    for (std::string_view& field : fields) {
        if (start > line.size()) return std::nullopt;
        const std::size_t comma = std::min(line.find(',', start), line.size());
        field = line.substr(start, comma - start);
        start = comma + 1;
    }
    return fields;
}

// A line with "Not Found" or "not found" ends the page as a rejection, whatever rows came before
// it.
bool IsRejection(const std::string& line) {
    return line.find("Not Found") != std::string::npos ||
           line.find("not found") != std::string::npos;
}

}  // namespace

// Unlike RowFields, keeps every field, including an empty one after a trailing comma: "a,b," gives
// three fields, and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Update mode asks from five days before the start, so the latest stored days are fetched again;
// an invalid start is passed on as it is.
std::int32_t RequestStart(std::int32_t start, DownloadMode mode) {
    if (mode != DownloadMode::Update || !IsValidDate(start)) return start;
    return AddDays(start, -5);
}

std::string BuildHistoryUrl(const std::string& baseUrl, const std::string& symbol,
                            std::int32_t start, std::int32_t end, Periodicity periodicity,
                            DownloadMode mode, int page) {
    // The symbol is percent-encoded, so characters such as & or a space cannot break the query.
    std::string url = baseUrl + "/table.csv?s=" + PercentEncode(symbol);
    url += DateQuery(RequestStart(start, mode), "a", "b", "c");
    url += DateQuery(end, "d", "e", "f");
    url += std::string("&g=") + PeriodCode(periodicity);
    // Only dotted symbols are paged: z is the page size and y the row offset, so page 2 starts at
    // row 400.
    if (symbol.find('.') != std::string::npos)
        url += "&z=200&y=" + std::to_string(kRowsPerPage * page);
    return url + "&ignore=.csv";
}

// A dash at index 4 means YYYY-MM-DD; otherwise the text must be day-Mon-YY, with exactly two
// characters after the second dash.
std::optional<std::int32_t> ParseRowDate(std::string_view field) {
    const std::size_t dash = field.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    int year = 0, month = 0, day = 0;
    if (dash == 4) {
        // The text must be exactly 10 characters long, with dashes at indexes 4 and 7.
        if (field.size() != 10 || field[7] != '-' || !ParseInt(field.substr(0, 4), year) ||
            !ParseInt(field.substr(5, 2), month) || !ParseInt(field.substr(8, 2), day))
            return std::nullopt;
    } else {
        static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::size_t second = field.find('-', dash + 1);
        if (second == std::string_view::npos || field.size() - second != 3) return std::nullopt;
        const std::string_view name = field.substr(dash + 1, second - dash - 1);
        const auto found = std::find(std::begin(kMonths), std::end(kMonths), name);
        if (found == std::end(kMonths) || !ParseInt(field.substr(0, dash), day) ||
            !ParseInt(field.substr(second + 1), year))
            return std::nullopt;
        month = static_cast<int>(found - std::begin(kMonths)) + 1;
        // Two-digit years starting with 0 or 1 fall in the 2000s and the others in the 1900s:
        // 15-Mar-09 gives 20090315 and 15-Mar-98 gives 19980315.
        year += (field[second + 1] == '0' || field[second + 1] == '1') ? 2000 : 1900;
    }
    const std::int32_t date = MakeDate(year, month, day);
    // A date that IsValidDate rejects gives no value, so the caller skips that row.
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

HistoryPage ReadHistoryResponse(const std::vector<std::string>& lines, std::int32_t start,
                                bool forexRows) {
    HistoryPage page;
    for (const std::string& raw : lines) {
        if (IsRejection(raw)) {
            page.rejected = true;
            break;
        }
        // Blank lines and lines beginning with '<' or 'D' are skipped and are not counted in
        // dataLines.
        if (raw.empty() || raw[0] == '<' || raw[0] == 'D') continue;
        // Counted before parsing, so a full page of unparsable rows still tells FetchHistory that
        // another page may follow.
        ++page.dataLines;
        // A history line is split where it is; a FOREX line is reshaped first.
        std::optional<std::string> reshaped;
        // A FOREX line that cannot be reshaped is skipped but stays counted.
        if (forexRows && !(reshaped = ReshapeForexLine(raw))) continue;
        const auto fields = RowFields(reshaped ? *reshaped : raw);
        if (!fields) continue;
        const std::optional<std::int32_t> date = ParseRowDate((*fields)[0]);
        if (!date) continue;
        // Only rows dated strictly after start count as new, so the days that update mode fetches
        // again do not.
        if (*date > start) ++page.newRecords;
        HistoryRow& row = page.rows.emplace_back(HistoryRow{*date, {}});
        // Fields 1 to 6 fill the six values in order.
        for (std::size_t i = 0; i < row.values.size(); ++i)
            row.values[i] = ParseNumber((*fields)[i + 1]);
    }
    // History answers are reversed to oldest first; FOREX rows are kept in the order they came.
    if (!forexRows) std::reverse(page.rows.begin(), page.rows.end());
    return page;
}

PriceBar RowToBar(const HistoryRow& row, int& adjustedFlag) {
    // The values are, in order, open, high, low, close, volume and adjusted close.
    auto [open, high, low, close, volume, adjustedClose] = row.values;
    // Volume is stored in hundreds: 12345 shares become 123.45.
    volume *= 0.01f;
    // A zero close has no ratio to the adjusted one; such a row stays as it is.
    if (close != adjustedClose && close != 0) {
        adjustedFlag = 1;
        // Open, high and low are scaled by adjusted over close: a close of 50 with an adjusted
        // close of 25 halves them. The flag is only ever set here, never cleared.
        const float ratio = adjustedClose / close;
        open *= ratio;
        high *= ratio;
        low *= ratio;
        close = adjustedClose;
    }
    // The YYYYMMDD date goes through ToShortDate and TruncateToInt; the last field is 0.
    return PriceBar{TruncateToInt(ToShortDate(row.date)), open, high, low, close, volume, 0};
}

HistoryFetch FetchHistory(FetchSession& session, const std::string& baseUrl,
                          const std::string& symbol, std::int32_t start, std::int32_t end,
                          Periodicity periodicity, DownloadMode mode) {
    HistoryFetch fetch;
    const bool paged = symbol.find('.') != std::string::npos;
    for (int page = 0;; ++page) {
        const auto lines = FetchLines(
            session, BuildHistoryUrl(baseUrl, symbol, start, end, periodicity, mode, page));
        // A failed or rejected page discards the rows of all earlier pages as well.
        if (!lines) return {FetchStatus::Failed, {}, 0};
        HistoryPage read = ReadHistoryResponse(*lines, start);
        if (read.rejected) return {FetchStatus::Rejected, {}, 0};
        // Each page is older than the one before it.
        fetch.rows.insert(fetch.rows.begin(), std::make_move_iterator(read.rows.begin()),
                          std::make_move_iterator(read.rows.end()));
        fetch.newRecords += read.newRecords;
        // Stops after one page for an undotted symbol, on a page with other than 200 row lines, or
        // at kMaxPages; otherwise it asks for the next page.
        if (!paged || read.dataLines != kRowsPerPage || page + 1 == kMaxPages) return fetch;
    }
}

}  // namespace corvane
