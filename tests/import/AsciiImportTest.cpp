/*
 * Tests the text import end to end. Text files are written into a temporary input directory or
 * taken from the test data directory, and AsciiImport::Run merges their rows into a data directory
 * built by MakeDataDir. Results are checked twice: through the returned ImportSummary, and by
 * reading the directory back with the test's own decoders and CheckDirectory. Every import builds
 * a fresh AsciiImport from the fixture's shared RecordingPrompt and FixedClock, with NullProgress
 * unless a test passes its own Progress. The crash tests copy a fixture directory for each run and
 * arm file faults around one import, and every security must end either untouched or fully
 * imported.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "import/AsciiImport.h"
#include "platform/CalendarDate.h"
#include "platform/FileFaults.h"
#include "store/Coding.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Takes the date of each decoded bar in stored order, so ElementsAre checks both the set of dates
// and their order.
std::vector<std::int64_t> Dates(const std::vector<DecodedBar>& bars) {
    std::vector<std::int64_t> dates;
    for (const DecodedBar& bar : bars) dates.push_back(bar.date);
    return dates;
}

// Takes the close of each bar in stored order; the expected values in the tests are exact floats
// such as 1.25f, so plain equality holds.
std::vector<float> Closes(const std::vector<DecodedBar>& bars) {
    std::vector<float> closes;
    for (const DecodedBar& bar : bars) closes.push_back(bar.close);
    return closes;
}

// Stops the import once it has written `securities` securities.
class CancelAfter : public NullProgress {
public:
    // left_ starts at the number of securities allowed to finish and is counted down once per
    // security begun.
    explicit CancelAfter(int securities) : left_(securities) {}
    void SetText(const std::string& text) override {
        // rfind at position 0 is a prefix test, so only texts that begin with "Importing " count.
        // With CancelAfter(2), the first two such texts bring left_ to 0 and the third brings it
        // to -1, which cancels.
        if (text.rfind("Importing ", 0) == 0) --left_;
    }
    bool IsCancelled() override { return left_ < 0; }

private:
    int left_;
};

class AsciiImportTest : public ::testing::Test {
protected:
    // The directory is created first and the file is written in binary, so the text reaches disk
    // byte for byte, with no line-ending translation.
    fs::path Text(const std::string& name, const std::string& text) {
        const fs::path path = input_ / name;
        fs::create_directories(input_);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Overload for tests that do not watch progress; a NullProgress lives only for this one run.
    ImportSummary Import(const fs::path& dir, const std::vector<fs::path>& files,
                         const ImportOptions& options = {}) {
        NullProgress progress;
        return Import(dir, files, options, progress);
    }
    ImportSummary Import(const fs::path& dir, const std::vector<fs::path>& files,
                         const ImportOptions& options, Progress& progress) {
        // A new AsciiImport per call means only the prompt, the clock and the directory itself
        // carry over between runs.
        AsciiImport import(prompt_, clock_, progress);
        return import.Run(dir, files, options);
    }
    // Throws rather than returning nothing, so a symbol the summary never mentions fails the test
    // at the point of lookup.
    static const SecurityOutcome& Outcome(const ImportSummary& summary, const std::string& symbol) {
        for (const SecurityOutcome& outcome : summary.securities)
            if (outcome.symbol == symbol) return outcome;
        throw std::runtime_error("no outcome for " + symbol);
    }

    TempDir work_;
    // dir_ is not created here; the history test imports into it without MakeDataDir, so the
    // import must set up the store itself.
    fs::path dir_ = work_ / "data";
    fs::path input_ = work_ / "in";
    RecordingPrompt prompt_;
    FixedClock clock_;
};

TEST_F(AsciiImportTest, RowsMergeByDateIntoStoredBarsAndNewSecuritiesAreCreated) {
    // The rows come in mixed order and mixed case; "s1" must land on the stored S1.
    MakeDataDir(dir_, {{"S1", "One", 5}});  // 2005-01-03 .. 07, closes 10 .. 14
    const auto summary = Import(dir_, {Text("day.csv",
                                            "Symbol,Date,Open,High,Low,Close,Volume\n"
                                            "s1,2005-01-10,1,2,0.5,1.75,100\n"
                                            "NEW,2005-01-04,3,4,2,3.5,7\n"
                                            "S1,2005-01-05,1,2,0.5,1.5,100\n"
                                            "S1,2004-12-31,1,2,0.5,1.25,100\n")});
    EXPECT_TRUE(summary.Complete()) << ::testing::PrintToString(summary.problems);
    EXPECT_EQ(summary.Created(), 1);
    EXPECT_EQ(summary.Updated(), 1);
    const SecurityOutcome& s1 = Outcome(summary, "S1");
    // For S1, 2004-12-31 and 2005-01-10 are new (2 added), and 2005-01-05 overwrites the stored
    // close of 12 with 1.5 (1 replaced).
    EXPECT_EQ(std::tie(s1.added, s1.replaced, s1.created), std::make_tuple(2, 1, false));
    EXPECT_TRUE(Outcome(summary, "NEW").created);

    EXPECT_EQ(CheckDirectory(dir_), std::vector<std::string>{});
    const auto bars = DecodeAllBars(dir_);
    EXPECT_THAT(Dates(bars.at("S1")),
                ElementsAre(20041231, 20050103, 20050104, 20050105, 20050106, 20050107, 20050110));
    // The untouched stored bars keep their closes 10, 11, 13 and 14 around the three imported
    // ones.
    EXPECT_THAT(Closes(bars.at("S1")), ElementsAre(1.25f, 10, 11, 1.5f, 13, 14, 1.75f));
    EXPECT_EQ(bars.at("NEW"), (std::vector<DecodedBar>{{20050104, 0, 3, 4, 2, 3.5f, 7, 0}}));
    // The created security is appended after the existing entry rather than sorted in.
    EXPECT_THAT(ReadSymbols(dir_), ElementsAre("S1", "NEW"));
}

TEST_F(AsciiImportTest, ARefusedSecurityKeepsItsBarsAndTheOthersAreWritten) {
    MakeDataDir(dir_, {{"S1", "One", 5}, {"S2", "Two", 3}});
    const auto before = ReadAllBars(dir_);
    const std::vector<fs::path> files = {Text("a.txt",
                                              "<TICKER>,<PER>,<DTYYYYMMDD>,<CLOSE>\n"
                                              "S1,W,20050110,5\n"
                                              "S2,D,20050110,5\n"
                                              "S2,D,2005011,5\n"
                                              "S3,D,20050110,5\n")};

    // A dry run first: it must report what it would add, here one bar for S3, while leaving every
    // stored bar as it was.
    ImportOptions dryRun;
    dryRun.dryRun = true;
    const auto tried = Import(dir_, files, dryRun);
    EXPECT_EQ(ReadAllBars(dir_), before);
    EXPECT_EQ(Outcome(tried, "S3").added, 1);
    EXPECT_FALSE(Outcome(tried, "S3").written);

    const auto summary = Import(dir_, files);
    EXPECT_FALSE(summary.Complete());
    EXPECT_THAT(
        summary.problems,
        ElementsAre(files[0].string() + ":4: S2: the date \"2005011\" does not read as YYYYMMDD"));
    EXPECT_THAT(Outcome(summary, "S1").refusal,
                HasSubstr("it is stored as daily bars, the rows are weekly"));
    EXPECT_THAT(Outcome(summary, "S2").refusal,
                HasSubstr("a row could not be read (" + files[0].string() + ":4)"));
    EXPECT_TRUE(Outcome(summary, "S3").written);
    const auto after = ReadAllBars(dir_);
    EXPECT_EQ(after.at("S1"), before.at("S1"));
    EXPECT_EQ(after.at("S2"), before.at("S2"));
    EXPECT_EQ(after.at("S3").size(), 1u);
    EXPECT_EQ(CheckDirectory(dir_), std::vector<std::string>{});
}

// Daily rows of one security from 1950 on, every calendar day.
std::string DailyRows(const std::string& symbol, int count) {
    std::string text = "Symbol,Date,Close\n";
    // Dates are YYYYMMDD integers stepped one calendar day at a time by AddDays, so 19500101 is
    // followed by 19500102.
    std::int32_t day = 19500101;
    for (int i = 0; i < count; ++i, day = AddDays(day, 1))
        text += symbol + "," + std::to_string(day) + ",1\n";
    return text;
}

TEST_F(AsciiImportTest, AHistoryPastWhatAPriceFileHoldsIsRefusedWhole) {
    // OVER has 32767 rows, one more than a price file holds, and FULL has exactly 32766. Only the
    // first must be refused, and nothing of it written.
    const auto summary = Import(dir_, {Text("over.csv", DailyRows("OVER", 32767)),
                                       Text("full.csv", DailyRows("FULL", 32766))});
    EXPECT_THAT(Outcome(summary, "OVER").refusal,
                HasSubstr("it would hold 32767 bars, more than the 32766 a price file holds"));
    EXPECT_TRUE(Outcome(summary, "FULL").written);
    EXPECT_THAT(ReadSymbols(dir_), ElementsAre("FULL"));
    EXPECT_EQ(ReadBars(dir_, "FULL").size(), 32766u);
    EXPECT_EQ(CheckDirectory(dir_), std::vector<std::string>{});
}

// One row of a real file as the test reads it on its own: fields split at
// commas, spaces dropped.
std::vector<std::string> RowFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    // Splitting on ',' ignores quoting, and a line that ends in a comma yields no trailing empty
    // field. Dropping '\r' lets files with CRLF line endings be read the same way.
    for (std::string field; std::getline(stream, field, ',');) {
        field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
        field.erase(std::remove(field.begin(), field.end(), '\r'), field.end());
        fields.push_back(field);
    }
    return fields;
}

float Value(const std::vector<std::string>& fields, int column) {
    // A column of -1 reads as 0, matching an absent field. stof throws on a field that is not a
    // number, and at() throws on a short row.
    return column < 0 ? 0.0f : std::stof(fields.at(static_cast<std::size_t>(column)));
}

// A real file and where its values stand, as its provenance says.
struct RealFile {
    const char* name;
    ImportOptions options;
    // The periodicity each security's entry must carry after the import.
    char periodicity;
    // Symbol and date of a row (split by RowFields).
    std::function<std::pair<std::string, std::int64_t>(const std::vector<std::string>&)> key;
    int open, high, low, close, volume;  // columns; -1 where the file has none
};

std::int64_t DigitsOf(const std::string& text) {
    // Keeps only the digits, so "2005-01-03" becomes 20050103; stoll throws if the text has none.
    std::string digits;
    for (const char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return std::stoll(digits);
}

// Options that map fields to columns by header name, leaving everything else to detection.
ImportOptions WithColumns(const std::string& columns) {
    ImportOptions options;
    options.columns = columns;
    return options;
}

// Options for files that have no symbol column, optionally forcing the periodicity.
ImportOptions WithSymbol(const std::string& symbol, std::optional<char> periodicity = {}) {
    ImportOptions options;
    options.symbol = symbol;
    options.periodicity = periodicity;
    return options;
}

const RealFile kRealFiles[] = {
    // The exchange's day files: the date is in the file's name too (DDMMYYYY).
    {"sec_bhavdata_full_01082025.csv",
     WithColumns("date=DATE1,open=OPEN_PRICE,high=HIGH_PRICE,low=LOW_PRICE,"
                 "close=CLOSE_PRICE,volume=TTL_TRD_QNTY"),
     'D',
     [](const auto& f) {
         // The key takes the symbol from column 0 and the date from the file's name: 01082025 read
         // as DDMMYYYY gives 20250801.
         return std::pair{f.at(0), std::int64_t{20250801}};
     },
     4, 5, 6, 8, 10},
    {"sec_bhavdata_full_04082025.csv",
     WithColumns("date=DATE1,open=OPEN_PRICE,high=HIGH_PRICE,low=LOW_PRICE,"
                 "close=CLOSE_PRICE,volume=TTL_TRD_QNTY"),
     'D',
     [](const auto& f) {
         return std::pair{f.at(0), std::int64_t{20250804}};
     },
     4, 5, 6, 8, 10},
    {"gbpusd_d.csv", WithSymbol("GBPUSD"), 'D',
     [](const auto& f) {
         // The symbol is fixed because the file has none; the date comes from the digits of column
         // 0.
         return std::pair{std::string("GBPUSD"), DigitsOf(f.at(0))};
     },
     1, 2, 3, 4, -1},
    {"^spx_w.csv", WithSymbol("SPX", 'W'), 'W',
     [](const auto& f) {
         return std::pair{std::string("SPX"), DigitsOf(f.at(0))};
     },
     1, 2, 3, 4, 5},
    {"EURGBP-finam-georgypv.csv",
     {},
     'D',
     [](const auto& f) {
         // This file carries its own symbol in column 0 and its date in column 2; its options are
         // left empty, so its layout is detected.
         return std::pair{f.at(0), DigitsOf(f.at(2))};
     },
     4,
     5,
     6,
     7,
     8},
};

// Every row of real files of each kind lands as the file says, read back by
// the test's own reader of the directory; of two rows of one security and
// day the first is kept and the second named.
TEST_F(AsciiImportTest, EveryRowOfRealFilesLandsAsTheFileSays) {
    // Keyed by symbol, then by date, so iterating a security's map yields its bars in ascending
    // date order, the order the store keeps.
    std::map<std::string, std::map<std::int64_t, DecodedBar>> expected;
    std::map<std::string, char> periodicities;
    int duplicates = 0;
    // All files go into the same dir_ one after another, so the two day files add to the same
    // securities.
    for (const RealFile& file : kRealFiles) {
        const fs::path path = TestDataDir() / "import" / file.name;
        const auto summary = Import(dir_, {path}, file.options);
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            const auto fields = RowFields(line);
            const auto [symbol, date] = file.key(fields);
            const DecodedBar bar{date,
                                 0,
                                 Value(fields, file.open),
                                 Value(fields, file.high),
                                 Value(fields, file.low),
                                 Value(fields, file.close),
                                 Value(fields, file.volume),
                                 0};
            // try_emplace keeps the first bar of a repeated symbol and date, matching the import's
            // rule, and counts each later one as a duplicate.
            duplicates += expected[symbol].try_emplace(date, bar).second ? 0 : 1;
            // The last file to mention a symbol sets its expected periodicity.
            periodicities[symbol] = file.periodicity;
        }
        EXPECT_EQ(summary.failure, "") << file.name;
        for (const SecurityOutcome& outcome : summary.securities)
            EXPECT_EQ(outcome.refusal, "") << file.name << " " << outcome.symbol;
    }
    EXPECT_EQ(duplicates, 5);  // GAIL and RADIOCITY once, M&MFIN on both days

    EXPECT_EQ(CheckDirectory(dir_), std::vector<std::string>{});
    const auto stored = DecodeAllBars(dir_);
    // ASSERT rather than EXPECT, because the loop below indexes stored by every expected symbol.
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [symbol, bars] : expected) {
        ASSERT_TRUE(stored.count(symbol)) << symbol;
        std::vector<DecodedBar> want;
        for (const auto& [date, bar] : bars) want.push_back(bar);
        EXPECT_EQ(stored.at(symbol), want) << symbol;
    }
    for (const SecurityRecord& entry : ReadEntries(dir_))
        EXPECT_EQ(entry.periodicity, periodicities.at(entry.symbol)) << entry.symbol;
    // Fixed values for GBPUSD, checked apart from the expectation that was built by reading the
    // same file.
    EXPECT_EQ(stored.at("GBPUSD").front().date, 19000301);
    EXPECT_EQ(stored.at("GBPUSD").size(), 12356u);
}

TEST_F(AsciiImportTest, NewestFirstYahooRowsWithAdjustedPrices) {
    ImportOptions options = WithSymbol("SPY");
    options.adjusted = true;
    const auto summary =
        Import(dir_, {TestDataDir() / "import" / "SPY-2011-pyalgotrade.csv"}, options);
    EXPECT_TRUE(summary.Complete());
    const auto bars = ReadBars(dir_, "SPY");
    // The file lists the newest day first, but the stored bars must run from the first trading day
    // of 2011 to the last.
    ASSERT_EQ(bars.size(), 252u);
    EXPECT_EQ(ToLongDate(bars.front().date), 20110103);
    EXPECT_EQ(ToLongDate(bars.back().date), 20111230);
    // 2011-12-30: 126.02,126.33,125.50,125.50, Adj Close 122.96 (sic, as the file says)
    std::ifstream in(TestDataDir() / "import" / "SPY-2011-pyalgotrade.csv");
    std::string header, newest;
    std::getline(in, header);
    std::getline(in, newest);
    const auto fields = RowFields(newest);
    // The adjustment ratio is Adj Close (field 6) over Close (field 4).
    const float ratio = std::stof(fields[6]) / std::stof(fields[4]);
    // The scaled open is a float product, so it is compared within float tolerance. The close must
    // equal Adj Close exactly, and the volume is not scaled.
    EXPECT_FLOAT_EQ(bars.back().open, std::stof(fields[1]) * ratio);
    EXPECT_EQ(bars.back().close, std::stof(fields[6]));
    EXPECT_EQ(bars.back().volume, std::stof(fields[5]));
}

// A day file and a history, over a directory that holds two of the securities.
class ImportCrashTest : public AsciiImportTest {
protected:
    void SetUp() override {
        // S1 has 40 stored bars and S2 has 5. The day file touches S1 twice, creates NEW and adds
        // to S2; NEW2.csv creates a 300-bar history.
        MakeDataDir(fixture_, {{"S1", "One", 40}, {"S2", "Two", 5}});
        files_ = {Text("day.csv",
                       "Symbol,Date,Open,High,Low,Close,Volume\n"
                       "S1,2005-01-05,1,2,0.5,1.5,100\n"
                       "S1,2005-03-01,1,2,0.5,1.5,100\n"
                       "NEW,2005-03-01,3,4,2,3.5,7\n"
                       "S2,2005-03-01,3,4,2,3.5,7\n"),
                  Text("NEW2.csv", DailyRows("NEW2", 300))};
    }
    // Removes any earlier copy first, so every run starts from the same bytes and the fixture
    // itself is never written to.
    fs::path Fresh(const std::string& name) {
        const fs::path dir = work_ / name;
        fs::remove_all(dir);
        CopyDirectory(fixture_, dir);
        return dir;
    }

    fs::path fixture_ = work_ / "fixture";
    std::vector<fs::path> files_;
};

// For every file operation of the import in turn: the process dies there, or
// that one operation fails. The next opener finds a sound directory in which
// every security is as it was or fully imported.
TEST_F(ImportCrashTest, EveryFileOperationCanFailOrStopTheProcess) {
    // The unfaulted reference run fixes what every complete run must produce.
    const fs::path reference = Fresh("reference");
    ASSERT_TRUE(Import(reference, files_).Complete());
    const BarRecords finished = ReadAllBars(reference);
    const BarRecords before = ReadAllBars(fixture_);
    for (const auto kind : {FilePlan::Kind::Crash, FilePlan::Kind::Fail}) {
        // at counts file operations from the first; the loop ends only when a run gets through
        // without reaching the armed operation.
        for (int at = 1;; ++at) {
            const std::string where =
                (kind == FilePlan::Kind::Crash ? "stopped at " : "failed at ") + std::to_string(at);
            const fs::path dir = Fresh("run");
            ArmFileFaults({kind, at, 0, ""});
            const ImportSummary summary = Import(dir, files_);
            // Read before disarming, since disarming may reset what was recorded.
            const bool hit = FileFaultHit();
            DisarmFileFaults();
            {
                // Reopening with a reader and then a writer lets the next opener do any recovery
                // before CheckDirectory and ReadAllBars look at the directory.
                StoreReader reader(prompt_);
                ASSERT_EQ(reader.Open(dir), Result::Ok) << where;
                reader.Close();
                StoreWriter next(prompt_, clock_);
                ASSERT_EQ(next.Open(dir), Result::Ok) << where;
                next.Close();
            }
            EXPECT_EQ(CheckDirectory(dir), std::vector<std::string>{}) << where;
            const BarRecords after = ReadAllBars(dir);
            for (const auto& [symbol, bars] : finished) {
                const bool was = before.count(symbol) > 0;
                const bool now = after.count(symbol) > 0;
                // A security may be missing only if it was not in the fixture; a created one that
                // did not finish must leave nothing behind.
                if (!now) {
                    EXPECT_FALSE(was) << where << ": " << symbol << " is gone";
                    continue;
                }
                EXPECT_TRUE(after.at(symbol) == bars ||
                            (was && after.at(symbol) == before.at(symbol)))
                    << where << ": " << symbol << " is half imported";
            }
            // The fault was never reached, so this run was whole: it must be complete, match the
            // reference, and end the loop for this kind.
            if (!hit) {
                EXPECT_TRUE(summary.Complete()) << where;
                EXPECT_EQ(after, finished) << where;
                break;
            }
            // Stops at the first failing run, so one broken step is not reported again for every
            // later operation.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(ImportCrashTest, ACancelledImportKeepsWhatItFinished) {
    const fs::path dir = Fresh("run");
    // Securities are met in day.csv order: S1 and NEW finish, S2 is cancelled as the third, and
    // NEW2 is never begun.
    CancelAfter progress(2);
    const auto summary = Import(dir, files_, {}, progress);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_FALSE(summary.Complete());
    const BarRecords after = ReadAllBars(dir);
    const BarRecords before = ReadAllBars(fixture_);
    // The reference comes from its own fresh copy, so it cannot share state with the cancelled
    // run's directory.
    const BarRecords finished = [&] {
        const fs::path reference = Fresh("reference");
        (void)Import(reference, files_);
        return ReadAllBars(reference);
    }();
    EXPECT_EQ(after.at("S1"), finished.at("S1"));  // the first two, in the order met
    EXPECT_TRUE(after.count("NEW"));
    EXPECT_EQ(after.at("S2"), before.at("S2"));
    EXPECT_FALSE(after.count("NEW2"));
    EXPECT_EQ(CheckDirectory(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane::test
