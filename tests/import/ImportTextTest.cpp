/*
 * Pins down the text side of the import: splitting text into lines and lines into fields, guessing
 * the separator, reading numbers and dates, guessing a date layout from sample values, and turning
 * header names or a user's FIELD=COLUMN text into columns. Each test calls the free functions
 * directly with literal input, so nothing here touches files or a data directory. The table-driven
 * cases stream the line, layout or header name with each expectation, so a failure says which case
 * broke.
 */
#include <gmock/gmock.h>

#include "import/ColumnMap.h"
#include "import/ImportDate.h"
#include "import/TextFields.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A CR LF and a bare LF both end a line, and the empty line between them stays as an empty string.
// The byte-order mark in front is not part of the first line.
TEST(TextFieldsTest, LinesDropTheByteOrderMarkAndEitherLineEnd) {
    EXPECT_THAT(SplitLines("\xEF\xBB\xBF"
                           "a,b\r\nc,d\n\ne"),
                ElementsAre("a,b", "c,d", "", "e"));
    // A final line end does not produce a trailing empty line, unlike the blank line inside the
    // text above.
    EXPECT_THAT(SplitLines("a\n"), ElementsAre("a"));
}

TEST(TextFieldsTest, FieldsBySeparatorWithQuotesAndSpaces) {
    struct Case {
        const char* line;
        const char* separator;
        std::vector<std::string> fields;
    };
    // Unquoted fields lose surrounding spaces. A quoted field keeps the separator, and a doubled
    // quote inside becomes one quote. A trailing separator and two adjacent tabs or commas give
    // empty fields. With a space separator, runs of spaces count as one and edge spaces give no
    // field. A two-character separator such as // splits while single slashes inside the date
    // stay.
    const Case cases[] = {
        {"A, 01-Aug-2025,  1.5 ,2", ",", {"A", "01-Aug-2025", "1.5", "2"}},
        {"\"Acme, Inc.\",\"say \"\"hi\"\"\",3", ",", {"Acme, Inc.", "say \"hi\"", "3"}},
        {"1,5;2,25;", ";", {"1,5", "2,25", ""}},
        {"a\tb\t\tc", "\t", {"a", "b", "", "c"}},
        {"  20050228   84.50 85.25  ", " ", {"20050228", "84.50", "85.25"}},
        {"02/28/2005//84.50//85.25", "//", {"02/28/2005", "84.50", "85.25"}},
        {"a,,b", ",", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFields(c.line, c.separator), c.fields) << c.line;
}

// Tab is chosen over a comma on the same line. A semicolon is chosen when the commas are those of
// decimal numbers. A double slash beats the slashes inside a date, a separator inside quotes does
// not count, and a space is chosen when nothing else is there.
TEST(TextFieldsTest, SeparatorIsFoundInTheDataLine) {
    EXPECT_EQ(DetectSeparator("a\tb,c"), "\t");
    EXPECT_EQ(DetectSeparator("1,5;2,5"), ";");
    EXPECT_EQ(DetectSeparator("02/28/2005//84.50"), "//");
    EXPECT_EQ(DetectSeparator("\"a;b\",1"), ",");
    EXPECT_EQ(DetectSeparator("20050228 84.50"), " ");
}

// Only the whole text, written with a point and no spaces, reads. Leading zeros, a sign and an
// exponent are fine, but a decimal comma, trailing letters, nan, inf, 1e39, hex and a leading
// space all give no value.
TEST(TextFieldsTest, NumbersAsTheCLocaleWritesThem) {
    EXPECT_EQ(ParseNumber("000"), 0.0);
    EXPECT_EQ(ParseNumber("-3.25"), -3.25);
    EXPECT_EQ(ParseNumber("+1e3"), 1000.0);
    for (const char* bad : {"", "1,5", "12a", "nan", "inf", "1e39", "0x10", " 1"})
        EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
}

// Every layout reads 28 February 2005 and returns it as 2005 * 10000 + 2 * 100 + 28 = 20050228.
TEST(ImportDateTest, EveryLayoutReadsItsText) {
    const std::pair<DateLayout, const char*> cases[] = {
        {DateLayout::MonthDayYear, "02/28/2005"},
        {DateLayout::DayMonthYear, "28/02/2005"},
        {DateLayout::MonthDayShortYear, "2/28/05"},
        {DateLayout::DayMonthShortYear, "28/02/05"},
        {DateLayout::YearMonthDay, "20050228"},
        {DateLayout::YearDayMonth, "20052802"},
        {DateLayout::SlashedYearMonthDay, "2005/02/28"},
        {DateLayout::SlashedYearDayMonth, "2005/28/02"},
        {DateLayout::DayMonShortYear, "28-Feb-05"},
        {DateLayout::IsoDate, "2005-02-28"},
        {DateLayout::DayMonYear, "28-FEB-2005"},
    };
    for (const auto& [layout, text] : cases)
        EXPECT_EQ(ParseDate(text, layout), 20050228) << DateLayoutName(layout);
    // Two-digit years: 69 and later are of the 1900s.
    EXPECT_EQ(ParseDate("31/12/69", DateLayout::DayMonthShortYear), 19691231);
    // So 68 lands in 2068, giving 20680101. A day without its leading zero is also read.
    EXPECT_EQ(ParseDate("1-Jan-68", DateLayout::DayMonShortYear), 20680101);
    // Each bad text must fail under all three layouts tried: a 29 February in a non-leap year,
    // month 13, trailing text, an unknown month name, and a compact date one digit short.
    for (const char* bad : {"2005-02-29", "2005-13-01", "20050228x", "28-Fbr-05", "2005022"})
        EXPECT_FALSE(ParseDate(bad, DateLayout::IsoDate) ||
                     ParseDate(bad, DateLayout::YearMonthDay) ||
                     ParseDate(bad, DateLayout::DayMonShortYear))
            << bad;
}

TEST(ImportDateTest, DetectionTakesWhatReadsMostAndRefusesAmbiguity) {
    std::string problem;
    // 01/02/2005 reads month-first and day-first, but 13/02/2005 only day-first and oops under
    // neither. DD/MM/YYYY reads the most samples and wins, and the unreadable one does not stop
    // detection.
    EXPECT_EQ(DetectDateLayout({"01/02/2005", "13/02/2005", "oops"}, problem),
              DateLayout::DayMonthYear);
    EXPECT_EQ(DetectDateLayout({"20050103", "20050112"}, problem), DateLayout::YearMonthDay);
    EXPECT_EQ(DetectDateLayout({"3-Jan-05"}, problem), DateLayout::DayMonShortYear);
    // One date that reads the same either way is no ambiguity.
    EXPECT_EQ(DetectDateLayout({"05/05/2005"}, problem), DateLayout::MonthDayYear);

    // Each date reads both ways, giving different days, so no layout wins. Nothing is returned,
    // and problem names both readings and asks the user for the format.
    EXPECT_FALSE(DetectDateLayout({"01/02/2005", "03/04/2005"}, problem));
    EXPECT_THAT(problem, HasSubstr("MM/DD/YYYY and as DD/MM/YYYY"));
    EXPECT_THAT(problem, HasSubstr("give the date format"));
    // A sample that matches no layout gives no layout and a different message.
    EXPECT_FALSE(DetectDateLayout({"yesterday"}, problem));
    EXPECT_THAT(problem, HasSubstr("match no date format"));
}

// Names are taken with or without angle brackets and in either case, and a number selects a
// layout. 7 is accepted and 9 refused.
TEST(ImportDateTest, LayoutNamesAndTheExportsTokens) {
    EXPECT_EQ(ParseDateLayoutName("yyyy-mm-dd"), DateLayout::IsoDate);
    EXPECT_EQ(ParseDateLayoutName("<DD-MMM-YY>"), DateLayout::DayMonShortYear);
    EXPECT_EQ(ParseDateLayoutName("7"), DateLayout::SlashedYearDayMonth);
    EXPECT_FALSE(ParseDateLayoutName("9"));
    // DateLayoutOfToken takes only a bracketed token that names a layout. The header name
    // <DTYYYYMMDD> maps to the Date field instead (see the header cases below), and an unbracketed
    // layout is refused.
    EXPECT_EQ(DateLayoutOfToken("<YYYYDDMM>"), DateLayout::YearDayMonth);
    EXPECT_FALSE(DateLayoutOfToken("<DTYYYYMMDD>"));
    EXPECT_FALSE(DateLayoutOfToken("YYYY-MM-DD"));
}

TEST(ColumnMapTest, HeadersOfEveryKind) {
    struct Case {
        std::vector<std::string> header;
        std::vector<std::pair<ImportField, std::size_t>> columns;
        std::optional<DateLayout> dateLayout;
    };
    using F = ImportField;
    // The third case shows that names are trimmed and matched case-blind. When two columns name
    // the same field, OPEN INTEREST and oi, the first one keeps it. In the last case, a
    // date-layout token as column header both marks the date column and fixes its layout.
    const Case cases[] = {
        {{"<TICKER>", "<PER>", "<DTYYYYMMDD>", "<TIME>", "<OPEN>", "<HIGH>", "<LOW>", "<CLOSE>",
          "<VOL>", "<OPENINT>"},
         {{F::Symbol, 0},
          {F::Period, 1},
          {F::Date, 2},
          {F::Time, 3},
          {F::Close, 7},
          {F::Volume, 8},
          {F::OpenInterest, 9}},
         std::nullopt},
        {{"Date", "Open", "High", "Low", "Close", "Volume", "Adj Close"},
         {{F::Date, 0}, {F::Open, 1}, {F::Close, 4}, {F::AdjClose, 6}},
         std::nullopt},
        {{"TICKER", "date", " OPEN INTEREST ", "oi", "CLOSE"},
         {{F::Symbol, 0}, {F::Date, 1}, {F::OpenInterest, 2}, {F::Close, 4}},
         std::nullopt},
        {{"<TICKER>", "<DD/MM/YY>", "<CLOSE>"},
         {{F::Symbol, 0}, {F::Date, 1}, {F::Close, 2}},
         DateLayout::DayMonthShortYear},
    };
    for (const Case& c : cases) {
        const HeaderLayout found = DetectHeader(c.header);
        // Only the listed fields are checked; what the other columns map to is left open.
        for (const auto& [field, column] : c.columns)
            EXPECT_EQ(found.columns.Column(field), column)
                << c.header[0] << " " << ImportFieldName(field);
        // Only a header whose date column is a layout token carries a layout; the others leave it
        // to detection from the data.
        EXPECT_EQ(found.dateLayout, c.dateLayout);
    }
    // A row of field-like names counts as a header, while a row holding a date and a price does
    // not.
    EXPECT_TRUE(LooksLikeHeader({"SYMBOL", " DATE1", "OPEN_PRICE"}));
    EXPECT_FALSE(LooksLikeHeader({"EURGBP", "D", "20010216", "0.6281"}));
}

TEST(ColumnMapTest, TheUsersMapGoesOverTheHeader) {
    const std::vector<std::string> header = {"SYMBOL", "SERIES",      "DATE1",
                                             "CLOSE",  "CLOSE_PRICE", "TTL_TRD_QNTY"};
    std::string problem;
    // Pairs are split by commas with spaces allowed, and the field names are matched case-blind. A
    // column is given either by header name, matched case-blind, or by a number counted from 1.
    // Each pair overrides what DetectHeader found, and the other detections, such as symbol at 0,
    // stay.
    const auto map = ApplyColumnMap("date = date1, close=Close_Price,volume=6", header,
                                    DetectHeader(header).columns, problem);
    ASSERT_TRUE(map) << problem;
    EXPECT_EQ(map->Column(ImportField::Symbol), 0u);
    EXPECT_EQ(map->Column(ImportField::Date), 2u);
    EXPECT_EQ(map->Column(ImportField::Close), 4u);
    // volume=6 is the sixth column, TTL_TRD_QNTY, stored counted from 0 as 5.
    EXPECT_EQ(map->Column(ImportField::Volume), 5u);

    // Taking the header's close column for the open leaves no close behind.
    const auto moved = ApplyColumnMap("open=CLOSE", header, DetectHeader(header).columns, problem);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Column(ImportField::Open), 3u);
    EXPECT_FALSE(moved->Has(ImportField::Close));

    // An unknown field name and a pair without = are both malformed. A header name that is absent,
    // and column 0 (numbers start at 1), are both reported as not in the header.
    const std::pair<const char*, const char*> bad[] = {
        {"price=4", "is not FIELD=COLUMN"},
        {"close", "is not FIELD=COLUMN"},
        {"close=LAST", "\"LAST\" of close is not in the header"},
        {"close=0", "\"0\" of close is not in the header"},
    };
    for (const auto& [text, reason] : bad) {
        // An empty detected map is passed, so only the text itself decides the failure.
        EXPECT_FALSE(ApplyColumnMap(text, header, {}, problem)) << text;
        EXPECT_THAT(problem, HasSubstr(reason)) << text;
    }
}

}  // namespace
}  // namespace corvane::test
