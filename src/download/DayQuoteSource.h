#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/FetchSession.h"
#include "platform/Clock.h"
#include "store/PriceBar.h"
#include "store/StoreWriter.h"

namespace corvane {

// One security's entry as the day quote needs it: first and last date in the
// entry's own form (CYYMMDD for a low entry, YYYYMMDD for an extended one).
struct QuoteTarget {
    std::string symbol;
    std::int32_t firstDate = 0;
    std::int32_t lastDate = 0;
    char periodicity = 'D';
};

// A quote found by a source, dated in the target's form.
struct DayQuote {
    std::int32_t date = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
};

// The line of "/d/quotes.csv?f=sl1d1c1ohgv"; no value when it holds no quote.
std::optional<DayQuote> ParseQuoteLine(const std::string& line, bool lowEntry);
// The labels of the "/q" page; no value unless date, close, open, low and high are all there.
std::optional<DayQuote> ParseIndexPage(const std::vector<std::string>& lines, bool lowEntry,
                                       int currentYear);

// Rewrites the last bar (same date) or appends one within five days after it
// and moves the entry's last date. 1 when a bar was written, else 0.
int WriteDayQuote(StoreWriter& writer, const QuoteTarget& target, const DayQuote& quote);

// The request for a symbol's day quote; none for a symbol the service has
// no day quote of (currency pairs, and symbols holding "&").
std::optional<std::string> DayQuoteUrl(const std::string& quoteBaseUrl, const std::string& symbol);

// The day quote of a stock, or of an index from its page when the quote
// service has none; nothing when neither gives one or a request failed (the
// session has said so). The caller writes it with WriteDayQuote.
std::optional<DayQuote> FetchDayQuote(FetchSession& session, const Clock& clock,
                                      const std::string& quoteBaseUrl, const QuoteTarget& target);

}  // namespace corvane
