/*
 * Unit tests for QuoteService, which answers a request path and query map from an in-memory
 * DailyHistory and ServiceOptions, with no network involved. Each test builds a fresh service from
 * the same five ABC.MI bars, plus one bar each for a currency pair and an index. It calls Handle
 * and checks the status and the text lines of the Answer. History answers come newest first, and
 * weekly and monthly bars are merged from the daily ones. The quote, forex and update paths each
 * have their own layout, and the last two tests check PercentDecode and the HistoryRowsCache
 * budget on their own.
 */
#include <gmock/gmock.h>

#include "gateway/HistoryRows.h"
#include "gateway/QuoteService.h"
#include "platform/HttpClient.h"

namespace corvane::gateway {
namespace {

using ::testing::ElementsAre;

// The adjusted close is set to the close, so in every expected row the last column repeats the
// fifth.
DailyBar Bar(std::int32_t date, double open, double high, double low, double close, double volume) {
    return {date, open, high, low, close, volume, close};
}

// The ABC.MI bars are added out of date order, so any answer that comes back in date order shows
// that the service sorts them itself.
QuoteService Service(ServiceOptions options = {}) {
    DailyHistory history;
    // Thursday 3 March 2005 to Tuesday 5 April 2005, not in date order.
    history.Add("ABC.MI", {Bar(20050308, 5, 9, 4, 8, 10), Bar(20050303, 1, 2, 0.5, 1.5, 1),
                           Bar(20050304, 2, 3, 1, 2.5, 2), Bar(20050331, 7, 7, 6, 6.5, 5),
                           Bar(20050405, 8, 8, 7, 7.5, 6)});
    history.Add("EURUSD", {Bar(20050315, 1.3312, 1.3345, 1.329, 1.332, 0)});
    history.Add("^IDX", {Bar(20050315, 1200.08, 1201.2, 1195.1, 1197.75, 1234500)});
    return QuoteService(std::move(history), std::move(options));
}

std::vector<std::string> Lines(const Answer& answer) {
    return SplitLines(answer.body);
}

TEST(QuoteServiceTest, HistoryNewestFirstInTheRequestedRange) {
    // Months count from zero, so a=02,b=04,c=2005 starts at 4 March and d=02,e=31,f=2005 ends at
    // 31 March. Both ends are inclusive, which keeps 31 March and 4 March and drops 3 March and 5
    // April. The lower-case symbol is still expected to find ABC.MI.
    const Answer answer = Service().Handle("/table.csv", {{"s", "abc.mi"},
                                                          {"a", "02"},
                                                          {"b", "04"},
                                                          {"c", "2005"},
                                                          {"d", "02"},
                                                          {"e", "31"},
                                                          {"f", "2005"},
                                                          {"g", "d"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_THAT(Lines(answer), ElementsAre("Date,Open,High,Low,Close,Volume,Adj Close",
                                           "2005-03-31,7,7,6,6.5,5,6.5", "2005-03-08,5,9,4,8,10,8",
                                           "2005-03-04,2,3,1,2.5,2,2.5"));
}

// Worked weekly bar: 3 and 4 March fall in one week and merge into a bar dated 3 March. It has the
// first open 1, high max(2,3)=3, low min(0.5,1)=0.5, the last close 2.5 and volume 1+2=3. The
// other three bars are alone in their weeks.
TEST(QuoteServiceTest, WeeklyAndMonthlyBarsFromDailyOnes) {
    const QuoteService service = Service();
    EXPECT_THAT(Lines(service.Handle("/table.csv", {{"s", "ABC.MI"}, {"g", "w"}})),
                ElementsAre("Date,Open,High,Low,Close,Volume,Adj Close",
                            "2005-04-05,8,8,7,7.5,6,7.5", "2005-03-31,7,7,6,6.5,5,6.5",
                            "2005-03-08,5,9,4,8,10,8", "2005-03-03,1,3,0.5,2.5,3,2.5"));
    // The March bar merges four days: open 1, high max(2,3,9,7)=9, low 0.5, the last close 6.5 and
    // volume 1+2+10+5=18, dated by its first bar.
    EXPECT_THAT(Lines(service.Handle("/table.csv", {{"s", "ABC.MI"}, {"g", "m"}})),
                ElementsAre("Date,Open,High,Low,Close,Volume,Adj Close",
                            "2005-04-05,8,8,7,7.5,6,7.5", "2005-03-03,1,9,0.5,6.5,18,6.5"));
}

// The newest-first list runs 5 April, 31 March, 8 March, 4 March, 3 March; y=2 skips two rows and
// z=2 keeps the next two.
TEST(QuoteServiceTest, PagesOfZRowsFromY) {
    const Answer answer = Service().Handle("/table.csv", {{"s", "ABC.MI"}, {"z", "2"}, {"y", "2"}});
    EXPECT_THAT(Lines(answer),
                ElementsAre("Date,Open,High,Low,Close,Volume,Adj Close", "2005-03-08,5,9,4,8,10,8",
                            "2005-03-04,2,3,1,2.5,2,2.5"));
}

TEST(QuoteServiceTest, UnknownSymbolOrPathIsNotFound) {
    // The query sets both s and f because the history path reads the symbol from s and the forex
    // path reads it from f.
    for (const char* path : {"/table.csv", "/FOREXQUOTE.txt", "/nowhere"}) {
        const Answer answer = Service().Handle(path, {{"s", "NOPE"}, {"f", "NOPE"}});
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_NE(answer.body.find("Not Found"), std::string::npos);
    }
}

TEST(QuoteServiceTest, QuoteLinesForStocksNotForIndices) {
    ServiceOptions options;
    // today picks 8 March as the quote's day, even though later bars exist.
    options.today = 20050308;
    const QuoteService service = Service(options);
    // The fields follow the letters of f in order; the change 5.5 is the close 8 less the previous
    // bar's close 2.5.
    EXPECT_EQ(service.Handle("/d/quotes.csv", {{"s", "ABC.MI"}, {"f", "sl1d1c1ohgv"}}).body,
              "\"ABC.MI\",8,\"3/8/2005\",5.5,5,9,4,10\n");
    // The index gets placeholder fields instead of values from its bar.
    EXPECT_EQ(service.Handle("/d/quotes.csv", {{"s", "^IDX"}, {"f", "sl1d1c1ohgv"}}).body,
              "\"^IDX\",0.00,\"N/A\",N/A,N/A,N/A,N/A,N/A\n");
    EXPECT_EQ(service.Handle("/d/quotes.csv", {{"s", "ABC.MI"}, {"f", "f6"}}).body, "0\n");
}

TEST(QuoteServiceTest, ForexLinesOldestFirstInTheServiceLayout) {
    // The window runs from 1 to 31 March, with the month again counted from zero, and keeps the 15
    // March bar; forex answers carry no header line.
    const Answer answer = Service().Handle("/FOREXQUOTE.txt", {{"f", "EURUSD"},
                                                               {"p", "8"},
                                                               {"df", "01"},
                                                               {"mf", "02"},
                                                               {"yf", "2005"},
                                                               {"dt", "31"},
                                                               {"mt", "02"},
                                                               {"yt", "2005"}});
    EXPECT_THAT(Lines(answer), ElementsAre("EURUSD,D,20050315,000000,1.3312,1.3345,1.329,1.332,0"));
}

// Values far out of range, negative or no number at all give a plain answer,
// with no overflow on the way (the sanitizer build stops on one).
TEST(QuoteServiceTest, OddQueryValuesGiveAPlainAnswer) {
    // One request and the number of lines expected back. For the history path this count includes
    // the header, so 1 means no bars and 6 means all five; forex answers have no header.
    struct Case {
        const char* path;
        Query query;
        std::size_t lines;
    };
    // These leave only the header: year 999999, a year too long to hold, the largest month and day
    // in 2005, or an end year far below zero. These keep all five bars: an end year of 2147483647,
    // a start year of the smallest int, text values, or a negative page. y=1 with the largest z
    // keeps the four bars after the newest.
    const Case cases[] = {
        {"/table.csv", {{"s", "ABC.MI"}, {"c", "999999"}}, 1},  // starting past every bar
        {"/table.csv",
         {{"s", "ABC.MI"}, {"a", "2147483647"}, {"b", "2147483647"}, {"c", "2005"}},
         1},
        {"/table.csv", {{"s", "ABC.MI"}, {"d", "11"}, {"e", "31"}, {"f", "2147483647"}}, 6},
        {"/table.csv", {{"s", "ABC.MI"}, {"c", "-2147483648"}, {"a", "-1"}, {"b", "-1"}}, 6},
        {"/table.csv", {{"s", "ABC.MI"}, {"c", "99999999999999999999999"}}, 1},
        {"/table.csv", {{"s", "ABC.MI"}, {"f", "-99999999999999999999999"}}, 1},
        {"/table.csv", {{"s", "ABC.MI"}, {"c", "soon"}, {"a", "x"}, {"b", ""}}, 6},
        {"/table.csv", {{"s", "ABC.MI"}, {"y", "1"}, {"z", "2147483647"}}, 5},
        {"/table.csv", {{"s", "ABC.MI"}, {"y", "-7"}, {"z", "-1"}}, 6},
        {"/FOREXQUOTE.txt", {{"f", "EURUSD"}, {"yf", "999999"}, {"yt", "2147483647"}}, 0},
        {"/FOREXQUOTE.txt",
         {{"f", "EURUSD"}, {"yf", "-5"}, {"mt", "-2147483648"}, {"yt", "2005"}},
         0},
    };
    const QuoteService service = Service();
    for (const Case& c : cases) {
        const Answer answer = service.Handle(c.path, c.query);
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(Lines(answer).size(), c.lines) << c.path << ::testing::PrintToString(c.query);
    }
}

TEST(QuoteServiceTest, MakersPaths) {
    ServiceOptions options;
    // With no latest version set, the update check answers 0.
    EXPECT_EQ(Service(options).Handle("/updates.asp", {{"version", "108000"}}).body, "0\n");
    options.latestVersion = "108001";
    // Once a later version is set, the answer is 1 followed by that version, even with no version
    // in the request.
    EXPECT_EQ(Service(options).Handle("/updates.asp", {}).body, "1108001\n");
    EXPECT_EQ(Service(options).Handle("/crv108_setup.exe", {}).status, 200);
}

TEST(PercentDecodeTest, FileNamesCarryAnySymbol) {
    // %2F decodes to a slash. A lone % at the end, and a % not followed by two hex digits, are
    // kept as they are.
    EXPECT_EQ(PercentDecode("BRK%2FB"), "BRK/B");
    EXPECT_EQ(PercentDecode("100%"), "100%");
    EXPECT_EQ(PercentDecode("%zz"), "%zz");
}

// Histories are formatted once and then cut: a budget that holds one of them
// drops the other, and every answer stays its own symbol's.
TEST(HistoryRowsCacheTest, KeepsWithinItsBudgetAndServesEachKeyItsOwnRows) {
    const std::vector<DailyBar> first = {Bar(20050303, 1, 2, 0.5, 1.5, 1),
                                         Bar(20050304, 2, 3, 1, 2.5, 2)};
    const std::vector<DailyBar> second = {Bar(20050308, 5, 9, 4, 8, 10)};
    // The budget is exactly the size of first's formatted rows, so the cache can hold one history
    // at a time.
    HistoryRowsCache cache(HistoryRows(first).Bytes());
    int made = 0;
    // Each call keys the cache by the address of the bar vector and 'd', and made counts how often
    // the maker runs. The Slice arguments here take every row, as the expected strings show.
    const auto rows = [&](const std::vector<DailyBar>& bars) {
        return std::string(cache
                               .Rows({&bars, 'd'},
                                     [&] {
                                         ++made;
                                         return HistoryRows(bars);
                                     })
                               ->Slice(0, 99999999, 0, -1));
    };
    const std::string firstRows = "2005-03-04,2,3,1,2.5,2,2.5\n2005-03-03,1,2,0.5,1.5,1,1.5\n";
    EXPECT_EQ(rows(first), firstRows);
    EXPECT_EQ(rows(first), firstRows);
    // The second call for first was served from the cache without building.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rows(second), "2005-03-08,5,9,4,8,10,8\n");
    EXPECT_EQ(rows(first), firstRows);
    // Caching second pushed first out, so asking for first again built rows a third time overall.
    EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace corvane::gateway
