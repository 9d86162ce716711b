/*
 * Drives the breadth and index dialogs through Qt against a real data directory in a temporary
 * folder. The fixture writes securities with StoreWriter, reloads a list view and selects symbols
 * in it, then hands each dialog an AnalyticsContext. The context's callbacks read the selection
 * afresh, reselect symbols, reload the list while counting reloads, and record help topics. Tests
 * click radio buttons and buttons through QTest, then check labels, enablement, focus and the
 * price files written back. The clock is fixed at Friday 5 January 2007, so the opening period can
 * be worked out in advance.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "analytics/SelectionAnalysis.h"
#include "analytics/gui/DlgBreadth.h"
#include "analytics/gui/DlgIndex.h"
#include "platform/CalendarDate.h"
#include "platform/CurlHttpClient.h"
#include "platform/InMemorySettingsStore.h"
#include "platform/qt/QtEventPump.h"
#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/ProgressClicks.h"
#include "support/gui/QtTestApplication.h"
#include "ui/ExplorerSettings.h"
#include "ui/gui/CRightListView.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::FloatEq;

// findChild searches all descendants by object name. Throwing instead of returning null makes a
// missing widget fail the test with its name.
template <typename T>
T& Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    // A missing widget fails the test by name rather than through a null dereference.
    if (!child) throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

QString Text(QWidget& parent, const char* label) {
    return Child<QLabel>(parent, label).text();
}

// A data directory of securities with a bar on every weekday of their range,
// listed in a real security list whose selection the dialogs read.
class AnalyticsDialogTest : public ::testing::Test {
protected:
    // The directory is switched so the code under test resolves relative paths inside the
    // temporary folder. The destructor uses the error_code overload so that restoring the
    // directory cannot throw while the fixture is torn down.
    AnalyticsDialogTest() { fs::current_path(dir_.Path()); }
    ~AnalyticsDialogTest() override {
        std::error_code error;
        fs::current_path(start_, error);
    }

    // Bars from `first` to `last` (YYYYMMDD); the close of the i-th bar is close(i).
    void Add(
        const std::string& symbol, std::int32_t first, std::int32_t last,
        const std::function<float(int)>& close = [](int) { return 10.0f; }, float volume = 100) {
        StoreWriter writer(prompt_, clock_);
        // The first Add of a test finds no store yet, so it creates the directory and opens it
        // again. ASSERT failures here return only from Add.
        if (writer.Open(dir_.Path()) != Result::Ok) {
            ASSERT_EQ(writer.CreateDirectory(dir_.Path()), Result::Ok);
            ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
        }
        ASSERT_EQ(writer.AddSecurity(symbol, symbol, 'D'), Result::Ok);
        ASSERT_EQ(writer.OpenPriceFileForWrite(symbol, false), Result::Ok);
        int i = 0;
        for (std::int32_t day = first; day <= last; day = AddDays(day, 1)) {
            // Weekends are skipped before i is incremented, so close(i) is indexed by trading bar
            // rather than by calendar day.
            if (DayOfWeek(day) == 0 || DayOfWeek(day) == 6) continue;
            const float value = close(i++);
            ASSERT_EQ(
                writer.AppendBar({day - 19000000, value, value + 1, value - 1, value, volume, 0}),
                Result::Ok);
        }
        ASSERT_EQ(writer.ClosePriceFile(), Result::Ok);
        writer.Close();
    }
    void Select(const std::vector<std::string>& symbols) {
        // The list is reread first so that symbols added since the last reload can be selected.
        list_.ReloadSecurityList();
        list_.SelectSymbols(symbols);
    }
    AnalyticsContext Context() {
        return AnalyticsContext{
            prompt_,
            clock_,
            pump_,
            store_,
            &window_,
            dir_.Path(),
            [this] { return SelectionRowsOf(list_.SelectedSecurities()); },
            [this](const std::vector<std::string>& symbols) { list_.SelectSymbols(symbols); },
            [this] {
                ++reloads_;
                list_.ReloadSecurityList();
            },
            [this](const QString& topic) { help_.push_back(topic); }};
    }
    std::vector<float> Closes(const std::string& symbol) {
        std::vector<float> closes;
        for (const PriceBar& bar : ReadBars(dir_.Path(), symbol)) closes.push_back(bar.close);
        return closes;
    }

    // This member is initialised before window_ and list_, which as QWidgets need an application
    // object to exist.
    QApplication& application_ = TestApplication();
    fs::path start_ = fs::current_path();
    TempDir dir_;
    RecordingPrompt prompt_;
    FixedClock clock_{LocalDateTime{2007, 1, 5, 12, 0, 0, 5}};  // a Friday
    // doc_ and settings_ are declared before list_, which takes references to both.
    CCorvaneDoc doc_{prompt_, clock_};
    ExplorerSettings settings_;
    InMemorySettingsStore store_;
    QtEventPump pump_;
    QWidget window_;
    CRightListView list_{doc_, settings_, &window_};
    int reloads_ = 0;
    std::vector<QString> help_;
};

// The period at opening: two years back from today, 20050105 to 20070105.
constexpr std::int32_t kLongAgo = 20041201;
// kToday equals the fixed clock's date, so securities ending here are complete at opening.
constexpr std::int32_t kToday = 20070105;

// This update callback downloads nothing, so any missing data stays missing.
DlgBreadth::DownloadMissing NoDownload() {
    return [](const std::string&, std::int32_t, std::int32_t) {};
}

TEST_F(AnalyticsDialogTest, BreadthOpensOnTheSelectionsAvailability) {
    Add("A", kLongAgo, kToday);
    Add("B", kLongAgo, kToday);
    Add("LATE", kLongAgo, 20061229);  // misses the last date
    struct Case {
        std::vector<std::string> selected;
        const char* counts;  // selected, missing first, missing last, total missing, percentage
        const char* comments;
        const char* focused;
        bool updateEnabled;
    };
    // LATE ends on 20061229 and so misses 20070105: 1 of 3 is shown as 33 %, rounded down.
    const Case cases[] = {
        {{"A", "B"},
         "2 0 0 0 0%",
         "There are no missing data. Ready to calculate market breadth.",
         "calculateButton",
         false},
        {{"A", "B", "LATE"},
         "3 0 1 1 33%",
         "Missing data for the first or the last date. Update is recommended.",
         "updateButton",
         true},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        DlgBreadth dialog(Context(), NoDownload());
        dialog.show();
        // Processing events lets the dialog settle its focus after show() before focus is checked.
        QApplication::processEvents();
        const QString counts = Text(dialog, "totalSelected") + u' ' +
                               Text(dialog, "missingFirstDate") + u' ' +
                               Text(dialog, "missingLastDate") + u' ' +
                               Text(dialog, "totalMissing") + u' ' + Text(dialog, "percentMissing");
        EXPECT_EQ(counts, QString::fromLatin1(c.counts));
        EXPECT_EQ(Text(dialog, "comments"), QString::fromLatin1(c.comments));
        EXPECT_EQ(Child<QPushButton>(dialog, "updateButton").isEnabled(), c.updateEnabled);
        EXPECT_TRUE(Child<QPushButton>(dialog, "calculateButton").isEnabled());
        EXPECT_EQ(dialog.focusWidget(), &Child<QPushButton>(dialog, c.focused));
        EXPECT_EQ(dialog.FirstDate(), 20050105);
        EXPECT_EQ(Child<QDateEdit>(dialog, "firstDate").date(), QDate(2005, 1, 5));
        // The slider stays disabled at opening; only Percentage Missing mode enables it.
        EXPECT_FALSE(Child<QSlider>(dialog, "missingSlider").isEnabled());
    }
}

// Opened on a Sunday, the period ends on the selection's last trading day:
// nothing is missing and Calculate is offered at once.
TEST_F(AnalyticsDialogTest, BreadthOpensOnTheLatestDayTheSelectionHolds) {
    Add("A", kLongAgo, kToday);
    Add("B", kLongAgo, kToday);
    // The clock moves to Sunday 7 January before the dialog is built, since the dialog reads the
    // date when it is constructed.
    clock_.Set({2007, 1, 7, 12, 0, 0, 0});
    Select({"A", "B"});
    DlgBreadth dialog(Context(), NoDownload());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(Child<QDateEdit>(dialog, "lastDate").date(), QDate(2007, 1, 5));
    EXPECT_EQ(Text(dialog, "percentMissing"), QStringLiteral("0%"));
    EXPECT_EQ(dialog.focusWidget(), &Child<QPushButton>(dialog, "calculateButton"));
}

TEST_F(AnalyticsDialogTest, AnEmptyPeriodIsRefusedHoweverItIsReached) {
    // Best Available on ranges without a common day, and a Last Date moved
    // before the First Date, both leave no day to calculate.
    Add("OLD", kLongAgo, 20050630);
    // OLD ends on 20050630 and NEW starts on 20060103, so Best Available takes a first date after
    // the last date.
    Add("NEW", 20060103, kToday);
    Select({"OLD", "NEW"});
    DlgBreadth dialog(Context(), NoDownload());
    dialog.show();
    QTest::mouseClick(&Child<QRadioButton>(dialog, "modeBestAvailable"), Qt::LeftButton);
    EXPECT_EQ(dialog.FirstDate(), 20060103);
    EXPECT_EQ(dialog.LastDate(), 20050630);
    EXPECT_EQ(Text(dialog, "comments"), QStringLiteral("Invalid calculation period range."));
    EXPECT_FALSE(Child<QPushButton>(dialog, "calculateButton").isEnabled());

    QTest::mouseClick(&Child<QRadioButton>(dialog, "modeDefault"), Qt::LeftButton);
    // Back in Default mode the first date is 20050105, so a last date of 1 June 2004 comes before
    // it.
    Child<QDateEdit>(dialog, "lastDate").setDate(QDate(2004, 6, 1));
    EXPECT_EQ(Text(dialog, "comments"), QStringLiteral("Invalid calculation period range."));
    EXPECT_FALSE(Child<QPushButton>(dialog, "calculateButton").isEnabled());
}

TEST_F(AnalyticsDialogTest, BestAvailableAndPercentageMissingChooseTheFirstDate) {
    Add("A", kLongAgo, kToday);
    // Best Available takes the latest first date, C's 20060601, and the earliest last date, C's
    // 20070103.
    Add("B", 20060301, kToday);  // started inside the period
    Add("C", 20060601, 20070103);
    Select({"A", "B", "C"});
    DlgBreadth dialog(Context(), NoDownload());
    dialog.show();
    QTest::mouseClick(&Child<QRadioButton>(dialog, "modeBestAvailable"), Qt::LeftButton);
    EXPECT_EQ(dialog.FirstDate(), 20060601);
    EXPECT_EQ(dialog.LastDate(), 20070103);
    EXPECT_EQ(Text(dialog, "comments"),
              QStringLiteral("There are no missing days data for any security."));

    // At 0 % the timer moves the first date to the latest start inside the
    // opening period; no security then misses the first date.
    QTest::mouseClick(&Child<QRadioButton>(dialog, "modeDefault"), Qt::LeftButton);
    EXPECT_EQ(dialog.FirstDate(), 20050105);
    // In Default mode, B and C both start after 20050105; C also ends before kToday.
    EXPECT_EQ(dialog.LastAnalysis().missingList, " B C");
    QTest::mouseClick(&Child<QRadioButton>(dialog, "modePercentageMissing"), Qt::LeftButton);
    EXPECT_TRUE(Child<QSlider>(dialog, "missingSlider").isEnabled());
    EXPECT_TRUE(dialog.MissingTimer().isActive());
    EXPECT_EQ(dialog.MissingTimer().interval(), 1000);
    // Waiting 1200 ms lets the 1000 ms timer fire once before the labels are read.
    QTest::qWait(1200);
    EXPECT_EQ(Text(dialog, "sliderLabel"), QStringLiteral("0%"));
    EXPECT_EQ(dialog.FirstDate(), 20060601);
    EXPECT_EQ(Child<QDateEdit>(dialog, "firstDate").date(), QDate(2006, 6, 1));
    EXPECT_EQ(Text(dialog, "missingFirstDate"), QStringLiteral("0"));

    // "Default" stops the timer and starts over as at opening.
    QTest::mouseClick(&Child<QRadioButton>(dialog, "modeDefault"), Qt::LeftButton);
    EXPECT_FALSE(dialog.MissingTimer().isActive());
    EXPECT_EQ(dialog.FirstDate(), 20050105);
    EXPECT_EQ(dialog.LastAnalysis().missingList, " B C");
}

TEST_F(AnalyticsDialogTest, UpdateDownloadsTheMissingAndSelectsExactlyTheSelectedAgain) {
    Add("IBM", kLongAgo, 20061229);
    // IBMX shares a prefix with IBM, so a reselection that matched by prefix would show up as an
    // extra selected symbol.
    Add("IBMX", kLongAgo, kToday);
    Add("MSFT", kLongAgo, kToday);
    Select({"IBM", "MSFT"});
    std::vector<std::string> asked;
    DlgBreadth dialog(
        Context(), [&](const std::string& symbols, std::int32_t first, std::int32_t last) {
            // The symbols arrive in the space-led list form, and the dates are the opening period.
            asked.push_back(symbols + " " + std::to_string(first) + " " + std::to_string(last));
            // As a download does: the missing days arrive and the list is read again.
            StoreWriter writer(prompt_, clock_);
            ASSERT_EQ(writer.Open(dir_.Path()), Result::Ok);
            ASSERT_EQ(writer.OpenPriceFileBySymbol("IBM"), Result::Ok);
            // These are the four weekdays after IBM's last bar; 1 January 2007 is a Monday but is
            // not written.
            for (std::int32_t day : {20070102, 20070103, 20070104, 20070105})
                ASSERT_EQ(writer.AppendBar({day - 19000000, 10, 11, 9, 10, 100, 0}), Result::Ok);
            ASSERT_EQ(writer.ClosePriceFile(), Result::Ok);
            writer.Close();
            list_.ReloadSecurityList();
        });
    dialog.show();
    QTest::mouseClick(&Child<QPushButton>(dialog, "updateButton"), Qt::LeftButton);
    // Only IBM is missing data, so the callback is asked once, for IBM alone.
    EXPECT_THAT(asked, ElementsAre(" IBM 20050105 20070105"));
    EXPECT_EQ(list_.SelectedSymbols(), (std::vector<std::string>{"IBM", "MSFT"}));
    EXPECT_EQ(Text(dialog, "comments"),
              QStringLiteral("There are no missing days data for any security."));
    EXPECT_FALSE(Child<QPushButton>(dialog, "updateButton").isEnabled());
    EXPECT_EQ(dialog.focusWidget(), &Child<QPushButton>(dialog, "calculateButton"));
}

TEST_F(AnalyticsDialogTest, CalculateWritesTheFiveSeriesAndEndsTheDialogsWork) {
    // UP rises and DOWN falls by one each bar, while FLAT stays at 10, so each day has one
    // advance, one decline and one unchanged.
    Add("UP", kLongAgo, kToday, [](int i) { return 10.0f + static_cast<float>(i); });
    Add("DOWN", kLongAgo, kToday, [](int i) { return 1000.0f - static_cast<float>(i); });
    Add("FLAT", kLongAgo, kToday);
    Select({"UP", "DOWN", "FLAT"});
    DlgBreadth dialog(Context(), NoDownload());
    dialog.show();
    // The Return key goes to whichever widget has focus, which after opening with nothing missing
    // is Calculate.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);  // Calculate has the focus
    EXPECT_TRUE(dialog.Calculated());
    EXPECT_THAT(ReadSymbols(dir_.Path()),
                ElementsAre("UP", "DOWN", "FLAT", "#ADV", "#DECL", "#UNCH", "#HIGHS", "#LOWS"));
    const std::vector<float> advances = Closes("#ADV");
    ASSERT_EQ(advances.size(), 522u);   // the weekdays after 5 January 2005
    EXPECT_EQ(advances.back(), -1.0f);  // one advance is written as -1
    EXPECT_EQ(Closes("#UNCH").back(), -1.0f);
    EXPECT_EQ(Text(dialog, "comments"),
              QStringLiteral("The calculations are completed successfully."));
    for (const char* name : {"updateButton", "calculateButton", "missingSlider", "modeDefault",
                             "modeBestAvailable", "modePercentageMissing", "firstDate", "lastDate"})
        EXPECT_FALSE(Child<QWidget>(dialog, name).isEnabled()) << name;
    EXPECT_EQ(dialog.focusWidget(), &Child<QPushButton>(dialog, "closeButton"));
    // The list is reloaded once after calculating, which brings its rows to 3 securities plus 5
    // series.
    EXPECT_EQ(reloads_, 1);
    EXPECT_EQ(list_.Model().rowCount(), 8);

    QTest::mouseClick(&Child<QPushButton>(dialog, "helpButton"), Qt::LeftButton);
    EXPECT_THAT(help_, ElementsAre(QStringLiteral("breadth.htm")));
    QTest::mouseClick(&Child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
    // Closing after a calculation ends the dialog as Rejected.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(AnalyticsDialogTest, ALongCalculationStopsAtAMouseClickOnCancel) {
    // Over 200 characters of symbols: the progress window shows, modal, and
    // its Cancel answers the mouse although the dialog is modal too.
    std::vector<std::string> symbols;
    // Thirty symbols of 11 characters each, led by spaces, make a list of 360 characters.
    for (int i = 0; i < 30; ++i) {
        symbols.push_back("SECURITY" + std::to_string(100 + i));
        Add(symbols.back(), kLongAgo, kToday);
    }
    Select(symbols);
    DlgBreadth dialog(Context(), NoDownload());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The cancel click is arranged before OnCalculate, because that call runs the calculation to
    // its end before returning.
    CancelProgressByMouseOnceShown();
    dialog.OnCalculate();
    EXPECT_THAT(prompt_.Texts(), ElementsAre("Calculation is cancelled"));
    // A cancelled calculation still writes the series from the bars read so far.
    EXPECT_TRUE(dialog.Calculated());  // the series are written from what was read
    EXPECT_FALSE(Closes("#UNCH").empty());
    // The main window is re-enabled after the progress window closes.
    EXPECT_TRUE(window_.isEnabled());
}

TEST_F(AnalyticsDialogTest, ASelectionOfCalculatedSeriesOnlyIsToldAndNothingIsWritten) {
    Add("#ADV", kLongAgo, kToday);
    Select({"#ADV"});
    DlgBreadth dialog(Context(), NoDownload());
    dialog.show();
    // A selection holding only a name that starts with "#" is refused with one message, and
    // nothing is written.
    dialog.OnCalculate();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("starts with \"#\""), std::string::npos);
    EXPECT_FALSE(dialog.Calculated());
    EXPECT_THAT(ReadSymbols(dir_.Path()), ElementsAre("#ADV"));
    EXPECT_TRUE(Child<QPushButton>(dialog, "calculateButton").isEnabled());
}

class IndexDialogTest : public AnalyticsDialogTest {
protected:
    IndexServices Services(const std::string& quoteUrl) {
        // signals_ counts each call of the callback; the final field is passed through as given.
        return IndexServices{http_, quoteUrl, [this] { ++signals_; }, 1};
    }
    CurlHttpClient http_;
    int signals_ = 0;
};

TEST_F(IndexDialogTest, EachTypeAgainstTheQuoteService) {
    TempDir data;
    // The listed shares are 3,000,000 for A and 1,000,000 for B, a 3:1 ratio.
    std::ofstream(data / "shares.csv") << "A,3000000\nB,1000000\n";
    GatewayProcess gateway(data.Path());
    Add(
        "A", 20061201, kToday, [](int) { return 10.0f; }, 300);
    Add(
        "B", 20061201, kToday, [](int) { return 20.0f; }, 100);
    Select({"A", "B"});
    struct Case {
        const char* radio;
        const char* symbol;
        float value;
    };
    const Case cases[] = {{"equalWeighted", "#EQ_INDEX", 15.0f},
                          {"capitalizationWeighted", "#CAP_INDEX", 0.75f * 10 + 0.25f * 20},
                          {"volumeWeighted", "#VOL_INDEX", 0.75f * 10 + 0.25f * 20}};
    for (const Case& c : cases) {
        Select({"A", "B"});
        DlgIndex dialog(Context(), Services(gateway.BaseUrl()));
        dialog.show();
        EXPECT_EQ(Text(dialog, "selectedCount"), QStringLiteral("Number of selected symbols: 2"));
        EXPECT_EQ(Text(dialog, "firstAvailable"),
                  QStringLiteral("First available date: 12/01/2006"));
        EXPECT_EQ(Text(dialog, "lastAvailable"), QStringLiteral("Last available date: 01/05/2007"));
        EXPECT_TRUE(Child<QRadioButton>(dialog, "equalWeighted").isChecked());
        QTest::mouseClick(&Child<QRadioButton>(dialog, c.radio), Qt::LeftButton);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);  // Calculate is the default
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.symbol;
        const std::vector<float> index = Closes(c.symbol);
        // 25 is the 26 weekdays from 1 December 2006 to 5 January 2007, less the first.
        ASSERT_EQ(index.size(), 25u) << c.symbol;  // the weekdays after 1 December
        for (float value : index) EXPECT_THAT(value, FloatEq(c.value)) << c.symbol;
    }
    // Each of the three calculations calls the signal callback once and reloads the list once.
    EXPECT_EQ(signals_, 3);
    EXPECT_EQ(reloads_, 3);
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(IndexDialogTest, ACancelledIndexKeepsItsEarlierBars) {
    std::vector<std::string> symbols;
    for (int i = 0; i < 6; ++i) {
        symbols.push_back("S" + std::to_string(i));
        Add(symbols.back(), 20061201, kToday, [i](int) { return 10.0f * (i + 1); });
    }
    Select(symbols);
    {
        DlgIndex first(Context(), Services("http://127.0.0.1:9"));
        first.OnCalculate();
        ASSERT_EQ(first.Outcome(), IndexOutcome::Written);
    }
    const std::vector<float> before = Closes("#EQ_INDEX");
    ASSERT_FALSE(before.empty());

    // S6 closes at 1000, so a completed equal-weighted index would differ from the earlier bars.
    Add("S6", 20061201, kToday, [](int) { return 1000.0f; });
    symbols.push_back("S6");
    Select(symbols);
    DlgIndex dialog(Context(), Services("http://127.0.0.1:9"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    CancelProgressByMouseOnceShown();
    dialog.OnCalculate();
    EXPECT_EQ(dialog.Outcome(), IndexOutcome::Cancelled);
    EXPECT_THAT(prompt_.Texts(), ElementsAre("Process is cancelled by the user."));
    // The earlier index file is left unchanged by the cancelled run.
    EXPECT_EQ(Closes("#EQ_INDEX"), before);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Across the two dialogs the signal callback has been called twice.
    EXPECT_EQ(signals_, 2);
    EXPECT_TRUE(window_.isEnabled());
}

}  // namespace
}  // namespace corvane::test
