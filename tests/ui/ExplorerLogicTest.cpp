/*
 * Tests the list window's logic without its window. It covers the date, price and volume text of
 * its cells, the one-line text form a copied or cut security travels in, and pasting that text
 * into another data directory. Pastes run against real temporary directories built by helpers. A
 * RecordingPrompt answers scripted questions, and the fixture doubles as the paste listener, so
 * every message and every row change can be checked. One test injects failures into file
 * operations to reach the cleanup paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/FileFaults.h"
#include "store/DirectoryChange.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/HandMadeDirectory.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "ui/AddSecurities.h"
#include "ui/DisplayDate.h"
#include "ui/SecurityTransfer.h"
#include "ui/TransferText.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

TEST(DisplayDateTest, EveryStoredFormShowsAsMonthDayYear) {
    // A stored date takes three forms. Eight digits are YYYYMMDD; seven are a century digit then
    // YYMMDD read as 20YY; six are YYMMDD in the 1900s.
    const std::pair<std::int32_t, const char*> cases[] = {{20050228, "02/28/2005"},
                                                          {1050228, "02/28/2005"},
                                                          {991231, "12/31/1999"},
                                                          {1080630, "06/30/2008"},
                                                          {19991231, "12/31/1999"}};
    for (const auto& [stored, shown] : cases) EXPECT_EQ(FormatDisplayDate(stored), shown) << stored;
}

// Every form a stored date can take, odd ones included, against the
// slicing of its decimal digits spelt out plainly.
TEST(DisplayDateTest, SameTextAsTheDigitsSlicedPlainly) {
    auto plain = [](std::int32_t date) -> std::string {
        if (date < 0) return {};
        std::string digits = std::to_string(date);
        // Short numbers are left-padded to six digits, so 0 becomes 000000 and shows as
        // 00/00/1900.
        if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
        const std::size_t n = digits.size();
        // Seven digits always read as 20YY whatever the leading digit, and nine or ten digits fall
        // to the 1900s branch: 100000000 gives 00/00/1910.
        const std::string year = n == 8   ? digits.substr(0, 4)
                                 : n == 7 ? "20" + digits.substr(1, 2)
                                          : "19" + digits.substr(0, 2);
        const std::string month = digits.substr(n == 8 ? 4 : n == 7 ? 3 : 2, 2);
        return month + "/" + digits.substr(n - 2) + "/" + year;
    };
    std::vector<std::int32_t> dates = {0,        1,        99999,     100000,     991231,
                                       999999,   1000000,  1050228,   9999999,    10000000,
                                       20050228, 99999999, 100000000, 2147483647, -1};
    // These steps run through six- and seven-digit values, then eight-digit ones across 1900 to
    // 2100.
    for (std::int32_t d = 0; d < 3000000; d += 997) dates.push_back(d);
    for (std::int32_t d = 19000101; d < 21000101; d += 9973) dates.push_back(d);
    for (const std::int32_t date : dates) EXPECT_EQ(FormatDisplayDate(date), plain(date)) << date;
}

TEST(DisplayDateTest, PriceAndVolumeCellsAsPrintfWritesThem) {
    auto printf = [](const char* format, double value) {
        char text[80];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    // Includes negative zero, halves, tiny values and values near the float limit.
    for (const float value : {0.0f, -0.0f, 1.005f, -84.125f, 0.000005f, 123456.789f, -0.5f, -1.5f,
                              4123400.0f, 3e38f, -7e-6f}) {
        // Prices show without their sign: -0.5 at two places is 0.50.
        EXPECT_EQ(PriceCellText(value, 2), printf("%.2f", std::fabs(static_cast<double>(value))));
        EXPECT_EQ(PriceCellText(value, 5), printf("%.5f", std::fabs(static_cast<double>(value))));
        // Volume is cut toward zero, not rounded: -1.5 shows as -1 and 123456.789 as 123456.
        EXPECT_EQ(VolumeCellText(value), printf("%.0f", std::trunc(static_cast<double>(value))))
            << value;
    }
}

TEST(DisplayDateTest, SortKeyOrdersByYearFirst) {
    EXPECT_EQ(DateSortKey("12/31/1999"), "19991231");
    // Month and day are padded to two digits, so 1/2/2000 sorts as 20000102. Text that is not a
    // date comes back unchanged.
    EXPECT_EQ(DateSortKey("1/2/2000"), "20000102");
    EXPECT_LT(DateSortKey("12/31/1999"), DateSortKey("01/02/2000"));
    EXPECT_EQ(DateSortKey("12.50"), "12.50");
}

TEST(SecurityTransferTest, LineCarriesTheSevenFieldsAndRoundTrips) {
    const TransferLine line{false, "/quotes/F3.DAT", "IBM",  "INTL BUSINESS MACH",
                            'D',   1050103,          1080630};
    // Fields are operation, price file path, symbol, name, periodicity as its character code,
    // first date and last date; D is 68.
    const std::string text = FormatTransferLine(line);
    EXPECT_EQ(text, "0,/quotes/F3.DAT,IBM,INTL BUSINESS MACH,68,1050103,1080630\n");
    EXPECT_EQ(ParseTransferLine(text.substr(0, text.size() - 1)), line);
    // A trailing carriage return is accepted, and code 77 is M.
    EXPECT_EQ(ParseTransferLine("1,/q/F1.MWD,X,,77,20050101,20051231\r")->periodicity, 'M');
}

TEST(SecurityTransferTest, LinesOfAnyOtherShapeAreRefused) {
    const char* bad[] = {
        "",
        "0,/q/F1.DAT,IBM,NAME,68,1050103",              // six fields
        "0,/q/F1.DAT,IBM,NAME,68,1050103,1080630,9",    // eight
        "2,/q/F1.DAT,IBM,NAME,68,1050103,1080630",      // operation
        "0,,IBM,NAME,68,1050103,1080630",               // no path
        "0,/q/F1.DAT,,NAME,68,1050103,1080630",         // no symbol
        "0,/q/F1.DAT,ABCDEFGHIJKLMNO,NAME,68,1,2",      // symbol of 15
        "0,/q/F1.DAT,IBM,NAME,0,1050103,1080630",       // periodicity code
        "0,/q/F1.DAT,IBM,NAME,68,10501x3,1080630",      // date
        "0,/q/F1.DAT,IBM,NAME,68,1050103,99999999999",  // date overflow
    };
    // Each line breaks one rule: the field count, an operation of 0 or 1, a non-empty path and
    // symbol, a symbol of at most 14 characters, a valid periodicity code, or dates that are
    // digits fitting 32 bits.
    for (const char* line : bad) EXPECT_FALSE(ParseTransferLine(line)) << line;
    // A comma or newline in a field would split the line, so such text cannot travel.
    EXPECT_FALSE(CanTravel("A,B"));
    EXPECT_FALSE(CanTravel("A\nB"));
    EXPECT_TRUE(CanTravel("A.B"));
}

// Two data directories and the paste between them, as the list runs it.
class TransferTextTest : public ::testing::Test, public PasteListener {
protected:
    void SetUp() override {
        // The source holds IBM with five bars and MSFT with three; the target is left uncreated.
        MakeDataDir(source_, {{"IBM", "INTL BUSINESS MACH", 5}, {"MSFT", "MICROSOFT", 3}});
    }
    // As the paste listener, the fixture notes each row the list would drop or add.
    void RemoveRow(const std::string& symbol) override { removed_.push_back(symbol); }
    void AddRow(const SecurityRecord& security) override { added_.push_back(security.symbol); }

    std::string Copy(std::vector<std::string> symbols, bool cut = false) {
        return BuildTransferText(prompt_, source_, symbols, cut);
    }
    Result Paste(const std::string& text, const fs::path& target) {
        return PasteTransferText(prompt_, clock_, target, text, *this);
    }

    TempDir dir_;
    fs::path source_ = dir_ / "source";
    fs::path target_ = dir_ / "target";
    RecordingPrompt prompt_;
    FixedClock clock_;
    std::vector<std::string> removed_;
    std::vector<std::string> added_;
};

TEST_F(TransferTextTest, CopyPastesBarsAndKeepsTheSource) {
    // Symbols travel in the order asked, MSFT before IBM, and the target lists them so.
    const std::string text = Copy({"MSFT", "IBM"});
    EXPECT_EQ(text.substr(0, 2), "0,");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    ASSERT_TRUE(Paste(text, target_) == Result::Ok);  // target has no index files yet
    EXPECT_EQ(ReadSymbols(target_), (std::vector<std::string>{"MSFT", "IBM"}));
    EXPECT_EQ(ReadBars(target_, "IBM").size(), 5u);
    EXPECT_EQ(ReadSymbols(source_).size(), 2u);
    EXPECT_EQ(added_, (std::vector<std::string>{"MSFT", "IBM"}));
    EXPECT_TRUE(prompt_.shown.empty());
}

// Six- and eight-field securities travel as they are, into the low files and
// into XMASTER alike.
TEST_F(TransferTextTest, ASecurityKeepsItsRecordLayoutByteForByte) {
    const fs::path source = dir_ / "layouts";
    WriteHandMadeDirectory(
        source, {{"SIX", "Six fields", kSixFields, DistinctBars(40, 20050103)},
                 {"INTRA", "Intraday", kEightFields, DistinctBars(12, 20050103, true), 'I'}});
    std::vector<StoredSecurity> full;
    // With 255 securities already in the target, the pasted two become F256 and F257, whose files
    // take the .MWD extension. The fresh low directory gets F1.DAT.
    for (int i = 1; i <= 255; ++i) full.push_back({"S" + std::to_string(i), "S"});
    MakeDataDir(target_, full);
    ASSERT_TRUE(PasteTransferText(prompt_, clock_, target_,
                                  BuildTransferText(prompt_, source, {"SIX", "INTRA"}, false),
                                  *this) == Result::Ok);
    ASSERT_TRUE(PasteTransferText(prompt_, clock_, dir_ / "low",
                                  BuildTransferText(prompt_, source, {"SIX"}, false),
                                  *this) == Result::Ok);
    EXPECT_EQ(ReadBytes(target_ / "F256.MWD"), ReadBytes(source / "F1.DAT"));
    EXPECT_EQ(ReadBytes(target_ / "F257.MWD"), ReadBytes(source / "F2.DAT"));
    EXPECT_EQ(ReadBytes(dir_ / "low" / "F1.DAT"), ReadBytes(source / "F1.DAT"));
    const auto bars = DecodeAllBars(source);
    EXPECT_EQ(DecodeAllBars(target_).at("SIX"), bars.at("SIX"));
    EXPECT_EQ(DecodeAllBars(target_).at("INTRA"), bars.at("INTRA"));
    EXPECT_EQ(DecodeAllBars(dir_ / "low").at("SIX"), bars.at("SIX"));
    for (const fs::path& directory : {target_, dir_ / "low"})
        EXPECT_EQ(CheckDirectory(directory), std::vector<std::string>{}) << directory;
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(TransferTextTest, CutMovesTheSecurity) {
    ASSERT_TRUE(Paste(Copy({"IBM"}, true), target_) == Result::Ok);
    EXPECT_EQ(ReadSymbols(source_), std::vector<std::string>{"MSFT"});
    EXPECT_EQ(ReadBars(target_, "IBM").back().close, 14.0f);
}

TEST_F(TransferTextTest, PastingIntoTheSourceDirectoryLosesNothing) {
    // Cutting and pasting into the same directory keeps IBM with all five bars rather than
    // deleting it as the source.
    ASSERT_TRUE(Paste(Copy({"IBM"}, true), source_) == Result::Ok);
    EXPECT_EQ(ReadSymbols(source_).size(), 2u);
    EXPECT_EQ(ReadBars(source_, "IBM").size(), 5u);
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(TransferTextTest, FailedCopyKeepsTheSourceAndRemovesTheNewEntry) {
    const std::string text = Copy({"IBM"}, true);
    const fs::path priceFile = ReadEntries(source_).front().PriceFileName();
    fs::rename(source_ / priceFile, dir_ / "saved");
    fs::create_directory(source_ / priceFile);  // exists, but cannot be copied
    ASSERT_TRUE(Paste(text, target_) == Result::Ok);
    // The failed copy removes the new entry from the target, the cut leaves the source whole, and
    // the listener hears of no row.
    EXPECT_TRUE(ReadSymbols(target_).empty());
    EXPECT_EQ(ReadSymbols(source_).size(), 2u);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("could not be copied"), std::string::npos);
    EXPECT_TRUE(added_.empty());
}

// The copy of the bars fails, and then, for some file operation on EMASTER,
// so does the removal of the new entry: the user must hear that it stays.
TEST_F(TransferTextTest, ANewEntryThatCannotBeRemovedAgainIsToldOf) {
    const std::string text = Copy({"IBM"});
    const fs::path priceFile = ReadEntries(source_).front().PriceFileName();
    fs::rename(source_ / priceFile, dir_ / "saved");
    fs::create_directory(source_ / priceFile);  // exists, but cannot be copied
    bool leftOver = false;
    // Some write of the intent record fails: in the add, which then leaves
    // nothing, or in the removal, which then keeps the entry.
    for (int at = 1; at <= 20; ++at) {
        // Each pass fails a different operation on the intent file, from the first to the
        // twentieth, against a freshly removed target.
        SCOPED_TRACE("intent record operation " + std::to_string(at) + " fails");
        fs::remove_all(target_);
        prompt_.shown.clear();
        ArmFileFaults({FilePlan::Kind::Fail, at, 0, kIntentName});
        (void)Paste(text, target_);
        // Faults are disarmed before reading back, so the check itself is not failed.
        DisarmFileFaults();
        // Passes where the entry did not survive need no message and are skipped.
        if (ReadSymbols(target_).empty()) continue;
        leftOver = true;
        ASSERT_FALSE(prompt_.shown.empty());
        EXPECT_NE(prompt_.shown.back().text.find("it stays in " + target_.string()),
                  std::string::npos)
            << prompt_.shown.back().text;
    }
    EXPECT_TRUE(leftOver);  // some failure did keep the entry
}

TEST_F(TransferTextTest, LinesThatDoNotDescribeAStoredSecurityAreSkipped) {
    MakeDataDir(target_, {});
    // MSFT is the second entry, so its price file belongs to another symbol than the line claims.
    const std::string msftFile = (source_ / ReadEntries(source_)[1].PriceFileName()).string();
    const std::string forged[] = {
        "hello from another program",
        "1," + msftFile + ",IBM,INTL BUSINESS MACH,68,1050103,1050107",      // another entry's file
        "1," + (dir_ / "F1.DAT").string() + ",IBM,X,68,1050103,1050107",     // not a data directory
        "1," + (source_ / "MASTER").string() + ",IBM,X,68,1050103,1050107",  // not a price file
        "1,relative/F1.DAT,IBM,X,68,1050103,1050107",
    };
    std::string text;
    for (const std::string& line : forged) text += line + "\n";
    ASSERT_TRUE(Paste(text, target_) == Result::Ok);
    // Every line is marked 1, yet none of them removes anything from the source.
    EXPECT_EQ(prompt_.shown.size(), std::size(forged));
    EXPECT_TRUE(ReadSymbols(target_).empty());
    EXPECT_EQ(ReadSymbols(source_).size(), 2u);
}

TEST_F(TransferTextTest, AnExistingSymbolAsksBeforeItIsOverwritten) {
    struct Case {
        PromptAnswer answer;
        std::vector<std::string> targetSymbols;
        std::size_t ibmBars;
        std::vector<std::string> added;
    };
    // Yes replaces the old one-bar IBM and the list drops its row. No keeps it and still adds
    // MSFT. Cancel stops before MSFT. IBM stays first because it was there before.
    const Case cases[] = {
        {PromptAnswer::Yes, {"IBM", "MSFT"}, 5, {"IBM", "MSFT"}},
        {PromptAnswer::No, {"IBM", "MSFT"}, 1, {"MSFT"}},
        {PromptAnswer::Cancel, {"IBM"}, 1, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(target_);
        MakeDataDir(target_, {{"IBM", "OLD IBM", 1}});
        prompt_.shown.clear();
        // The one queued answer goes to the single overwrite question; MSFT is new and asks
        // nothing.
        prompt_.answers = {c.answer};
        added_.clear();
        removed_.clear();
        ASSERT_TRUE(Paste(Copy({"IBM", "MSFT"}), target_) == Result::Ok);
        ASSERT_EQ(prompt_.shown.size(), 1u);
        EXPECT_EQ(prompt_.shown[0].text,
                  "Security IBM already exists. Do you want to overwrite it?");
        EXPECT_EQ(prompt_.shown[0].buttons, PromptButtons::YesNoCancel);
        EXPECT_EQ(ReadSymbols(target_), c.targetSymbols);
        EXPECT_EQ(ReadBars(target_, "IBM").size(), c.ibmBars);
        EXPECT_EQ(added_, c.added);
        EXPECT_EQ(removed_.size(), c.answer == PromptAnswer::Yes ? 1u : 0u);
    }
}

TEST_F(TransferTextTest, SecuritiesThatCannotTravelAreRefused) {
    MakeDataDir(source_ / "odd", {{"A,B", "COMMA", 1}, {"OK", "FINE", 1}});
    const std::string text = BuildTransferText(prompt_, source_ / "odd", {"A,B", "OK"}, false);
    // The symbol with a comma is left out with a message naming it, so only OK's line is written.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("A,B"), std::string::npos);
}

TEST_F(TransferTextTest, ATargetThatCannotBeCreatedSaysSo) {
    // A regular file where a directory must be makes the target path impossible to create.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(Paste(Copy({"IBM"}), dir_ / "file" / "sub") == Result::Ok);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text.find("Directory "), 0u);
    // Says why, rather than blaming another program.
    EXPECT_NE(prompt_.shown[0].text.find(" cannot be changed: Not a directory."), std::string::npos)
        << prompt_.shown[0].text;
}

// Add New Security's work without its window: a script of answers drives it.
TEST_F(TransferTextTest, AddSecuritiesAsksBeforeOverwritingAndCancelStops) {
    // Names are matched to symbols by position, so only IBM is given a name.
    AddRequest request{target_, {"IBM", "MSFT"}, {"IBM CORP"}, true};
    ASSERT_TRUE(FitNames(prompt_, request));
    ASSERT_TRUE(OpenForAdding(prompt_, clock_, target_));  // creates the index files
    std::vector<std::size_t> after;
    // The callback records the index of each security as it is added.
    const auto each = [&](std::size_t i) {
        after.push_back(i);
        return true;
    };
    EXPECT_EQ(AddSecurities(prompt_, clock_, request, this, each), AddOutcome::Finished);
    EXPECT_EQ(ReadSymbols(target_), (std::vector<std::string>{"IBM", "MSFT"}));
    EXPECT_EQ(ReadEntries(target_)[0].name, "IBM CORP");
    EXPECT_EQ(added_, (std::vector<std::string>{"IBM", "MSFT"}));
    EXPECT_EQ(after, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(prompt_.shown.empty());

    // Both are there now: No keeps IBM, Cancel ends the adding before MSFT.
    prompt_.answers = {PromptAnswer::No, PromptAnswer::Cancel};
    // No skips IBM and Cancel ends at MSFT, so both questions are asked and no row is removed.
    EXPECT_EQ(AddSecurities(prompt_, clock_, request, this, each), AddOutcome::Cancelled);
    EXPECT_EQ(prompt_.Texts(), (std::vector<std::string>{
                                   "Security IBM already exists. Do you want to overwrite it?",
                                   "Security MSFT already exists. Do you want to overwrite it?"}));
    EXPECT_TRUE(removed_.empty());
    // Yes replaces it, and the list loses the old row before it gains the new one.
    prompt_.answers = {PromptAnswer::Yes};
    // Only IBM is asked for now, and the queued Yes overwrites it.
    request.symbols = {"IBM"};
    EXPECT_EQ(AddSecurities(prompt_, clock_, request, this, each), AddOutcome::Finished);
    EXPECT_EQ(removed_, std::vector<std::string>{"IBM"});
    EXPECT_EQ(ReadSymbols(target_).size(), 2u);
}

TEST_F(TransferTextTest, AddSecuritiesRefusesLongSymbolsAndAsksBeforeCuttingNames) {
    AddRequest tooLong{target_, {"ABCDEFGHIJKLMNO"}, {}, true};
    // A fifteen-character symbol fails before anything is written, with one message.
    EXPECT_FALSE(FitNames(prompt_, tooLong));
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{"The symbol ABCDEFGHIJKLMNO is longer than 14 characters. "
                                       "Nothing was added."});
    AddRequest longName{target_, {"IBM"}, {"INTERNATIONAL BUSINESS MACHINES"}, true};
    prompt_.answers = {PromptAnswer::No};
    // Names longer than sixteen characters are cut only after the user agrees; No leaves the name
    // whole and refuses.
    EXPECT_FALSE(FitNames(prompt_, longName));
    EXPECT_EQ(longName.names[0], "INTERNATIONAL BUSINESS MACHINES");
    // With the queue empty, the prompt falls back to its default answer, which accepts the cut.
    EXPECT_TRUE(FitNames(prompt_, longName));  // Yes
    EXPECT_EQ(longName.names[0], "INTERNATIONAL BU");
    // FitNames only checks and trims the request, so no directory is created.
    EXPECT_FALSE(fs::exists(target_));  // nothing was written
}

}  // namespace
}  // namespace corvane::test
