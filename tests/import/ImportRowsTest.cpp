/*
 * Tests ImportFileReader on its own: each text is read as one file into an ImportBatch, and the
 * batch's securities and problems are checked. A new reader is built for every Read over the
 * fixture's shared options_ and batch_. Securities and problems therefore pile up across reads
 * within a test, and a change to options_ applies from the next Read on. Duplicate rows are only
 * dropped, and reported, once SortAndDropDuplicates is called.
 */
#include <gmock/gmock.h>

#include "import/ImportFileReader.h"
#include "store/Coding.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads texts as files of one import and keeps what came of them.
class ImportRowsTest : public ::testing::Test {
protected:
    // Returns false when the whole file is refused; row problems alone still return true.
    bool Read(const std::string& text, const std::string& name = "rows.csv") {
        ImportFileReader reader(options_, batch_);
        return reader.ReadText(text, name);
    }
    const SecurityRows& Security(const std::string& symbol) {
        for (const SecurityRows& security : batch_.Securities())
            if (security.symbol == symbol) return security;
        throw std::runtime_error("no security " + symbol);
    }
    std::vector<std::string> Symbols() const {
        std::vector<std::string> symbols;
        for (const SecurityRows& security : batch_.Securities()) symbols.push_back(security.symbol);
        return symbols;
    }

    ImportOptions options_;
    ImportBatch batch_;
};

TEST_F(ImportRowsTest, EveryBadRowIsNamedWithItsLineAndRefusesItsSecurity) {
    ASSERT_TRUE(
        Read("Symbol,Date,Open,High,Low,Close,Volume,OI\n"
             "a,2005-01-03,1,2,0.5,1.5,100,7\n"
             "B,2005-01-0x,1,2,0.5,1.5,100,0\n"
             "C,2005-01-03,abc,2,0.5,1.5,100,0\n"
             "D,2005-01-03,1,0.5,2,1,100,0\n"
             "E,2005-01-03,1,2,0.5,1.5,3e38,0\n"
             "F,1899-12-29,1,2,0.5,1.5,100,0\n"
             "G,2005-01-03,,2,0.5,1.5,100,0\n"
             ",2005-01-03,1,2,0.5,1.5,100,0\n"
             "ABCDEFGHIJKLMNO,2005-01-03,1,2,0.5,1.5,100,0\n"
             "H,2005-01-03,1,2,0.5,1.5,,\n"
             "\n"
             "H,2005-01-03,9,9,9,9,9,9\n"
             "A,2005-01-04,1,2,0.5,1.5\n"
             "B,2005-01-04,1,2,0.5,1.5\n"));
    batch_.SortAndDropDuplicates();
    EXPECT_THAT(
        batch_.Problems(),
        ElementsAre("rows.csv:3: B: the date \"2005-01-0x\" does not read as YYYY-MM-DD",
                    "rows.csv:4: C: the open \"abc\" is not a number",
                    "rows.csv:5: D: the high 0.5 is below the low 2",
                    "rows.csv:6: E: the volume 3e38 is too large for a price file",
                    "rows.csv:7: F: the date 1899-12-29 is outside 1900-2099",
                    "rows.csv:8: G: no open", "rows.csv:9: no symbol",
                    "rows.csv:10: the symbol ABCDEFGHIJKLMNO is longer than the 14 characters an "
                    "entry holds",
                    "rows.csv:13: H 20050103 is given before, at line 11; the first is kept"));
    // Rows with no symbol or an overlong one make no security; "a" is upper-cased into A.
    EXPECT_THAT(Symbols(), ElementsAre("A", "B", "C", "D", "E", "F", "G", "H"));
    for (const char* refused : {"B", "C", "D", "E", "F", "G"})
        EXPECT_THAT(Security(refused).refusal, HasSubstr("a row could not be read")) << refused;
    EXPECT_EQ(Security("B").bars.size(), 1u);  // its good row, held back with the rest

    const SecurityRows& a = Security("A");
    EXPECT_EQ(a.refusal, "");
    ASSERT_EQ(a.bars.size(), 2u);
    // 2005-01-03 is held as 1050103 in the bar.
    EXPECT_EQ(a.bars[0].bar.date, 1050103);
    EXPECT_EQ(a.bars[0].bar.openInterest, 7.0f);
    // A's second row has only six columns, so its volume reads as 0.
    EXPECT_EQ(a.bars[1].bar.volume, 0.0f);  // a missing volume reads as 0
    const SecurityRows& h = Security("H");
    EXPECT_EQ(h.refusal, "");
    ASSERT_EQ(h.bars.size(), 1u);
    EXPECT_EQ(h.bars[0].bar.close, 1.5f);
    EXPECT_EQ(h.bars[0].source.line, 11);
}

TEST_F(ImportRowsTest, AFileWhoseLayoutCannotBeFoundIsRefusedWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "no rows to read"},
        {"20050103,1.5\n", "no header line: give the columns"},
        {"DATE1,LAST\n03-Jan-2005,1.5\n", "the header names no date or no price column"},
        {"Date,Close\n01/02/2005,1\n03/04/2005,2\n", "give the date format"},
        {"Date,Close\nsoon,1\n", "the dates match no date format"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_FALSE(Read(text)) << text;
        ASSERT_FALSE(batch_.Problems().empty());
        EXPECT_THAT(batch_.Problems().back(), HasSubstr(reason)) << text;
    }
    // With adjusted prices asked for, a file without an Adj Close column is refused whole.
    options_.adjusted = true;
    EXPECT_FALSE(Read("Date,Close\n2005-01-03,1\n"));
    EXPECT_THAT(batch_.Problems().back(), HasSubstr("adjusted prices need an Adj Close column"));
    // Every file here was refused, so no security was made.
    EXPECT_TRUE(batch_.Securities().empty());
}

TEST_F(ImportRowsTest, SymbolFromColumnUserOrFileName) {
    // With no symbol column and no symbol given, the file's name is upper-cased without its path
    // and extension: aapl.csv gives AAPL.
    ASSERT_TRUE(Read("Date,Close\n2005-01-03,1\n", "/some/where/aapl.csv"));
    options_.symbol = "MSFT";
    ASSERT_TRUE(Read("Date,Close\n2005-01-03,1\n", "other.csv"));
    // options_.symbol is still MSFT here, yet the Ticker column gives IBM, and the Name column
    // becomes the security's name.
    ASSERT_TRUE(Read("Ticker,Name,Date,Close\nibm,Intl Business,2005-01-03,1\n", "x.csv"));
    EXPECT_THAT(Symbols(), ElementsAre("AAPL", "MSFT", "IBM"));
    options_.symbol.clear();
    // The name taken from this file is 16 characters, over the 14 an entry holds, so the whole
    // file is refused.
    EXPECT_FALSE(Read("Date,Close\n2005-01-03,1\n2005-01-04,1\n", "a long file name.csv"));
    EXPECT_THAT(batch_.Problems(),
                ElementsAre("a long file name.csv: the symbol A LONG FILE NAME is longer than the "
                            "14 characters an entry holds (taken from the file's name): give the "
                            "symbol"));
    EXPECT_EQ(Security("IBM").name, "Intl Business");
}

TEST_F(ImportRowsTest, TheUsersSettingsWinOverDetection) {
    options_.skipLines = 2;
    options_.separator = ";";
    options_.dateLayout = DateLayout::DayMonthYear;
    options_.columns = "date=2,close=3,symbol=1";
    options_.periodicity = 'W';
    // Two preamble lines are skipped, and the fields are read from fixed columns split at ';'.
    ASSERT_TRUE(Read("exported by someone\non some day, with commas\nX;01/02/2005;1,5\n"));
    ASSERT_EQ(batch_.Problems(), std::vector<std::string>{});
    const SecurityRows& x = Security("X");
    EXPECT_EQ(x.periodicity, 'W');
    ASSERT_EQ(x.bars.size(), 1u);
    // Day, month, year order reads 01/02/2005 as 1 February 2005, held as 1050201.
    EXPECT_EQ(x.bars[0].bar.date, 1050201);
    EXPECT_EQ(x.bars[0].source.line, 3);
}

TEST_F(ImportRowsTest, TheMetaStockLayoutWithPeriodicityAndTime) {
    // The <PER> column overrides the periodicity option of 'M'.
    options_.periodicity = 'M';  // the column says better
    ASSERT_TRUE(
        Read("<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
             "EURGBP,W,20010216,000000,0.6281,0.6331,0.6265,0.6319,0\r\n"
             "EURGBP,D,20010223,000000,0.6281,0.6331,0.6265,0.6319,0\r\n"
             "GBPUSD,W,20010216,093000,1,1,1,1,0\r\n"));
    EXPECT_EQ(Security("EURGBP").periodicity, 'W');
    EXPECT_THAT(Security("EURGBP").refusal, HasSubstr("mix weekly and daily bars (rows.csv:3)"));
    // A time of 000000 is accepted as a daily bar, but 093000 marks an intraday row.
    EXPECT_THAT(batch_.Problems(),
                ElementsAre("rows.csv:4: GBPUSD: a time of day: intraday bars are not imported"));
}

TEST_F(ImportRowsTest, AdjustedPricesScaleByAdjCloseOverClose) {
    options_.adjusted = true;
    ASSERT_TRUE(
        Read("Date,Open,High,Low,Close,Volume,Adj Close\n"
             "2011-12-30,126.02,126.33,125.5,125.5,95599000,122.0\n"
             "2011-12-29,0,0,0,0,1,5\n"));
    // The symbol comes from the file name rows.csv.
    const auto& bars = Security("ROWS").bars;
    ASSERT_EQ(bars.size(), 2u);
    const float ratio = 122.0f / 125.5f;
    EXPECT_FLOAT_EQ(bars[0].bar.open, 126.02f * ratio);
    EXPECT_FLOAT_EQ(bars[0].bar.high, 126.33f * ratio);
    EXPECT_EQ(bars[0].bar.close, 122.0f);
    EXPECT_EQ(bars[0].bar.volume, 95599000.0f);  // as the file gives it
    // The second row's close is 0, so there is no ratio; its close is 0, not the Adj Close of 5.
    EXPECT_EQ(bars[1].bar.close, 0.0f);          // no ratio to a zero close
}

}  // namespace
}  // namespace corvane::test
