/*
 * Tests the group index calculation over a temporary store: equal, capitalization and volume
 * weights, cancelling, invalid periods, atomic writes under file faults, and the selection
 * summary. Add writes each security through StoreWriter. Calculate selects the symbols over 1 to
 * 10 March 2005 and runs CalculateIndex with a fresh HTTP session. Series reads the written index
 * back. Capitalization tests start a GatewayProcess that serves a shares.csv file, and the prompt
 * and progress objects record what the user is shown or can stop a run.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "analytics/GroupIndex.h"
#include "platform/CurlHttpClient.h"
#include "platform/FileFaults.h"
#include "platform/Progress.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::Pair;

class CancellingProgress : public Progress {
public:
    // Range and position are ignored, and texts are only recorded. IsCancelled answers with the
    // flag that a test sets to stop the next run.
    void SetRange(int) override {}
    void SetPosition(int) override {}
    void SetText(const std::string& value) override { texts.push_back(value); }
    bool IsCancelled() override { return cancel; }
    bool cancel = false;
    std::vector<std::string> texts;
};

struct Bar {
    std::int32_t date;  // CYYMMDD
    float close;
    float volume = 100;
};

class GroupIndexTest : public ::testing::Test {
protected:
    // The first Add in a test finds no store, creates the directory and opens it again. Each call
    // adds one security, named by its symbol, whose bars have open, high, low and close all equal
    // to the close.
    void Add(const std::string& symbol, const std::vector<Bar>& bars) {
        StoreWriter writer(prompt_, clock_);
        if (writer.Open(dir_.Path()) != Result::Ok) {
            ASSERT_EQ(writer.CreateDirectory(dir_.Path()), Result::Ok);
            ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
        }
        ASSERT_EQ(writer.AddSecurity(symbol, symbol, 'D'), Result::Ok);
        ASSERT_EQ(writer.OpenPriceFileForWrite(symbol, false), Result::Ok);
        for (const Bar& bar : bars)
            ASSERT_EQ(writer.AppendBar(
                          {bar.date, bar.close, bar.close, bar.close, bar.close, bar.volume, 0}),
                      Result::Ok);
        ASSERT_EQ(writer.ClosePriceFile(), Result::Ok);
        writer.Close();
    }

    // Each symbol becomes a row from 20050301 to 20050310, which takes in the stored dates 1050302
    // to 1050307 used below. A retry pause of 1 ms keeps failed requests from slowing the tests.
    IndexOutcome Calculate(const std::vector<std::string>& symbols, IndexType type,
                           const std::string& quoteUrl = "http://127.0.0.1:9",
                           int requestsInFlight = 1) {
        std::vector<SelectionRow> rows;
        for (const auto& symbol : symbols) rows.push_back({symbol, 20050301, 20050310});
        CurlHttpClient http;
        FetchSession session{http, prompt_};
        session.retryPauseMs = 1;
        NullEventPump events;
        return CalculateIndex(
            {dir_.Path(), ReadIndexSelection(rows), type, quoteUrl, requestsInFlight}, session,
            clock_, events, progress_);
    }

    // Returns an empty series when the store or the price file does not open. Every bar of a
    // written index is expected to carry zero volume.
    std::vector<std::pair<std::int32_t, float>> Series(const std::string& symbol) {
        std::vector<std::pair<std::int32_t, float>> bars;
        StoreReader reader(prompt_);
        if (reader.Open(dir_.Path()) == Result::Ok &&
            reader.OpenPriceFileBySymbol(symbol) == Result::Ok)
            while (reader.GetRemainingBars() > 0) {
                reader.ReadNextBar();
                EXPECT_EQ(reader.GetBarVolume(), 0.0f);
                bars.emplace_back(reader.GetBarDate(), reader.GetBarClose());
            }
        reader.Close();
        return bars;
    }

    TempDir dir_;
    RecordingPrompt prompt_;
    FixedClock clock_;
    CancellingProgress progress_;
};

// On 2 March, A is 10 and B is 20, so the index is (10+20)/2 = 15. A's bar on 1 March starts no
// index bar. In the second run N is 3: (10+20)/3 = 10.
TEST_F(GroupIndexTest, EqualWeightsCountEverySelectedRow) {
    Add("A", {{1050301, 1}, {1050302, 10}, {1050303, 10}});
    Add("B", {{1050302, 20}, {1050303, 20}});
    ASSERT_EQ(Calculate({"A", "B"}, IndexType::Equal), IndexOutcome::Written);
    EXPECT_THAT(Series("#EQ_INDEX"), ElementsAre(Pair(1050302, 15), Pair(1050303, 15)));
    // The earlier index is a selected row: it takes no part but counts in N.
    ASSERT_EQ(Calculate({"A", "B", "#EQ_INDEX"}, IndexType::Equal), IndexOutcome::Written);
    EXPECT_THAT(Series("#EQ_INDEX"), ElementsAre(Pair(1050302, 10), Pair(1050303, 10)));
}

// On the 4th, B has no bar, so its next close, 26, stands in: (10+26+30)/3. C's bar on the 3rd
// (99) falls on no index day and changes nothing. The first bar is (10+20+30)/3 = 20.
TEST_F(GroupIndexTest, NextBarStandsInOffCalendarBarsCountNothing) {
    Add("A", {{1050302, 10}, {1050304, 10}, {1050307, 10}});
    Add("B", {{1050302, 20}, {1050307, 26}});                                // no bar on the 4th
    Add("C", {{1050302, 30}, {1050303, 99}, {1050304, 30}, {1050307, 30}});  // the 3rd is no day
    ASSERT_EQ(Calculate({"A", "B", "C"}, IndexType::Equal), IndexOutcome::Written);
    const auto index = Series("#EQ_INDEX");
    ASSERT_EQ(index.size(), 3u);
    EXPECT_FLOAT_EQ(index[0].second, 20.0f);
    EXPECT_FLOAT_EQ(index[1].second, 10 / 3.0f + 26 / 3.0f + 30 / 3.0f);
    EXPECT_EQ(index[1].first, 1050304);
    EXPECT_FLOAT_EQ(index[2].second, 10 / 3.0f + 26 / 3.0f + 30 / 3.0f);
}

TEST_F(GroupIndexTest, CapitalizationWeightsWithAZeroAnswer) {
    // shares.csv holds a count only for A, so B is the security without a capitalization. The
    // result is 10 + 20/2 = 20, and a single message names B.
    TempDir data;
    std::ofstream(data / "shares.csv") << "A,2000000\n";
    GatewayProcess gateway(data.Path());
    Add("A", {{1050302, 10}});
    Add("B", {{1050302, 20}});
    ASSERT_EQ(Calculate({"A", "B"}, IndexType::Capitalization, gateway.BaseUrl()),
              IndexOutcome::Written);
    // A: 2000 / 2000 of its close; B answered "0": 1 / N, and the user is told.
    EXPECT_THAT(Series("#CAP_INDEX"), ElementsAre(Pair(1050302, FloatEq(10 + 20 / 2.0f))));
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text,
              "No capitalization could be had for 1 of 2 securities (B): they were weighted as "
              "in the equal-weighted index.");
}

// The capitalizations asked four at a time weigh as those asked one by one,
// a security without an answer among them.
TEST_F(GroupIndexTest, CapitalizationsAskedAheadWeighAsThoseAskedOneByOne) {
    // Twelve securities, S0 to S11, and S5 has no line in shares.csv. The gateway is started with
    // a delay option so that four requests can overlap. The run is repeated with 1 and then 4
    // requests in flight, and both the written series and the texts shown must be equal.
    TempDir data;
    {
        std::ofstream shares(data / "shares.csv");
        for (int i = 0; i < 12; ++i)
            if (i != 5) shares << "S" << i << "," << (i + 1) * 1000000 << "\n";
    }
    GatewayProcess gateway(data.Path(), {"--delay-ms", "20"});
    std::vector<std::string> symbols;
    for (int i = 0; i < 12; ++i) {
        symbols.push_back("S" + std::to_string(i));
        Add(symbols.back(), {{1050302, 10.0f + i}, {1050303, 20.0f - i}});
    }
    std::vector<std::vector<std::pair<std::int32_t, float>>> series;
    std::vector<std::vector<std::string>> told;
    for (const int inFlight : {1, 4}) {
        prompt_.shown.clear();
        ASSERT_EQ(Calculate(symbols, IndexType::Capitalization, gateway.BaseUrl(), inFlight),
                  IndexOutcome::Written);
        series.push_back(Series("#CAP_INDEX"));
        told.push_back(prompt_.Texts());
    }
    ASSERT_EQ(series[0].size(), 2u);
    EXPECT_EQ(series[1], series[0]);
    EXPECT_EQ(told[1], told[0]);
    EXPECT_THAT(told[0], ElementsAre(HasSubstr("for 1 of 12 securities (S5)")));
}

TEST_F(GroupIndexTest, UnreachableCapitalizationIsShownOnceAndTheIndexGoesOn) {
    // A host under .invalid cannot be resolved, so every request fails. Two messages are shown,
    // the second being the summary checked here, and the index is (10+20)/2 = 15.
    Add("A", {{1050302, 10}});
    Add("B", {{1050302, 20}});
    ASSERT_EQ(Calculate({"A", "B"}, IndexType::Capitalization, "http://caps.nosuch.invalid"),
              IndexOutcome::Written);
    // The same failure for every security is shown once, and the index goes
    // on; it equals the equal index, and says so.
    ASSERT_EQ(prompt_.shown.size(), 2u);
    EXPECT_THAT(Series("#CAP_INDEX"), ElementsAre(Pair(1050302, FloatEq(15))));
    EXPECT_EQ(prompt_.shown[1].text,
              "No capitalization could be had for any of the 2 securities (A, B): the "
              "capitalization index equals the equal-weighted index.");
}

TEST_F(GroupIndexTest, VolumeWeightsAndDaysWithoutVolume) {
    // A day without any volume keeps the day before's value; before the first
    // day with volume there is none to keep, and the day is left out.
    Add("A", {{1050302, 10, 0}, {1050303, 10, 300}, {1050304, 10, 0}});
    Add("B", {{1050302, 20, 0}, {1050303, 20, 100}, {1050304, 30, 0}});
    ASSERT_EQ(Calculate({"A", "B"}, IndexType::Volume), IndexOutcome::Written);
    EXPECT_THAT(Series("#VOL_INDEX"),
                ElementsAre(Pair(1050303, FloatEq(12.5f)), Pair(1050304, FloatEq(12.5f))));
}

TEST_F(GroupIndexTest, ASelectionOfCalculatedSeriesOnlyWritesNothingAndSaysWhy) {
    // "#ADV" starts with "#" and so counts as a calculated series, leaving nothing to weigh. The
    // store must still hold only that one security.
    Add("#ADV", {{1050302, 10}});
    EXPECT_EQ(Calculate({"#ADV"}, IndexType::Equal), IndexOutcome::NothingToDo);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("starts with \"#\""), std::string::npos);
    StoreReader reader(prompt_);
    ASSERT_EQ(reader.Open(dir_.Path()), Result::Ok);
    EXPECT_EQ(reader.GetRemainingSecurities(), 1);  // no #EQ_INDEX
    reader.Close();
}

TEST_F(GroupIndexTest, CancelWritesNothingInvalidPeriodCreatesNothing) {
    Add("A", {{1050302, 10}});
    // The first run writes a one-bar index. The cancelled second run, which also names B, which
    // has no data, must leave that bar as it was and end with the cancel text.
    ASSERT_EQ(Calculate({"A"}, IndexType::Equal), IndexOutcome::Written);
    progress_.cancel = true;
    EXPECT_EQ(Calculate({"A", "B"}, IndexType::Equal), IndexOutcome::Cancelled);
    EXPECT_EQ(Series("#EQ_INDEX").size(), 1u);
    EXPECT_EQ(prompt_.shown.back().text, "Process is cancelled by the user.");

    // A row whose first and last dates are equal is an invalid period, and the volume index must
    // not be created for it.
    CurlHttpClient http;
    FetchSession session{http, prompt_};
    NullEventPump events;
    IndexSelection selection = ReadIndexSelection({{"A", 20050310, 20050310}});
    EXPECT_EQ(CalculateIndex({dir_.Path(), selection, IndexType::Volume, ""}, session, clock_,
                             events, progress_),
              IndexOutcome::InvalidPeriod);
    StoreReader reader(prompt_);
    ASSERT_EQ(reader.Open(dir_.Path()), Result::Ok);
    EXPECT_EQ(reader.GetRemainingSecurities(), 2);  // A and #EQ_INDEX: no #VOL_INDEX
    reader.Close();
}

// Stopped at any file operation, a first run leaves no index or the whole
// one, never an entry without bars.
TEST_F(GroupIndexTest, AnIndexIsAddedWithItsBarsOrNotAtAll) {
    // Each pass restores the store with only A, then crashes at the file operation numbered by at.
    // The loop ends at the first pass in which the fault is not hit, meaning the run finished
    // before that operation, or at the first failure, so every operation of the run is tried once.
    Add("A", {{1050302, 10}, {1050303, 11}});
    TempDir saved;
    const fs::path fresh = saved / "fresh";
    fs::copy(dir_.Path(), fresh);
    for (int at = 1;; ++at) {
        fs::remove_all(dir_.Path());
        fs::copy(fresh, dir_.Path());
        ArmFileFaults({FilePlan::Kind::Crash, at, 0, ""});
        (void)Calculate({"A"}, IndexType::Equal);
        const bool hit = FileFaultHit();
        DisarmFileFaults();
        const auto index = Series("#EQ_INDEX");  // the reader finishes what was begun
        StoreReader reader(prompt_);
        ASSERT_EQ(reader.Open(dir_.Path()), Result::Ok);
        const int entries = reader.GetRemainingSecurities();
        reader.Close();
        EXPECT_TRUE((entries == 1 && index.empty()) || (entries == 2 && index.size() == 2u))
            << "stopped at file operation " << at << ": " << entries << " entries, " << index.size()
            << " bars";
        if (!hit || ::testing::Test::HasFailure()) break;
    }
}

TEST(IndexSelectionTest, CommonDatesAndInfoTexts) {
    const IndexSelection s =
        ReadIndexSelection({{"A", 20040105, 20050310}, {"B", 20040302, 20050311}});
    // The symbol list starts each symbol with a space. The common first date is the later of the
    // two first dates, and the common last date is the earlier last date. The last-date text shows
    // the later one, 03/11/2005.
    EXPECT_EQ(s.symbolList, " A B");
    EXPECT_EQ(s.selectedCount, 2);
    EXPECT_EQ(s.commonFirstDate, 20040302);
    EXPECT_EQ(s.commonLastDate, 20050310);
    EXPECT_EQ(s.countText, "Number of selected symbols: 2");
    EXPECT_EQ(s.firstDateText, "First available date: 03/02/2004");
    EXPECT_EQ(s.lastDateText, "Last available date: 03/11/2005");
}

}  // namespace
}  // namespace corvane::test
