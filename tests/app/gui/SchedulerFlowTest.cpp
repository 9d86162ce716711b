/*
 * Drives a real main window, its settings sheet and its scheduler end to end against a gateway
 * process on loopback and temporary data directories, with a clock the tests set by hand. The
 * fixture builds the window on demand through Frame, which wires counters and lists into the
 * window's callbacks. Each test can then count finished runs, autostart attempts, played sounds
 * and data-source changes. Scheduler tests set the clock, call OnTaskTimer, and read the download
 * report, the stored bars and the prompts raised. Sheet tests open the settings sheet modally
 * through WithSheet, click its widgets as a user would, and compare the settings and the in-memory
 * store afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "app/FiredRecord.h"
#include "app/gui/CMainFrame.h"
#include "app/gui/DlgAlerts.h"
#include "app/gui/DlgScheduler.h"
#include "app/gui/SettingsSheet.h"
#include "app/gui/TaskTimers.h"
#include "cli/CliSettings.h"
#include "download/DownloadReport.h"
#include "download/ServiceSettings.h"
#include "download/gui/DlgDownloadHistQuotes.h"
#include "platform/CurlHttpClient.h"
#include "platform/FileFaults.h"
#include "platform/InMemorySettingsStore.h"
#include "platform/UserPaths.h"
#include "platform/qt/QSettingsStore.h"
#include "platform/qt/QtEventPump.h"
#include "support/CliRun.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/ProgressClicks.h"
#include "support/gui/QtTestApplication.h"
#include "ui/gui/ProgressWnd.h"
#include "ui/gui/VolumeRoots.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// Selects a row through the widget's own mouse handling by clicking the centre of the row's
// rectangle in the viewport. A missing row fails the test, and ASSERT_NE returns from this void
// helper before any click.
void UserClickRow(QTreeWidget& list, int row) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    ASSERT_NE(item, nullptr);
    // Scrolling comes first because visualItemRect of an item outside the visible area lies
    // outside the viewport, and the click would then miss; row 6 of a ten-row list needs this.
    list.scrollToItem(item);
    UserClick(*list.viewport(), list.visualItemRect(item).center());
}

// Returns the first three column texts of a top-level row, or an empty list when the row is
// absent, so a comparison with an expected row fails instead of dereferencing null.
QStringList Row(QTreeWidget& list, int row) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
}

// What the settings sheet stores: the settings less those the exit writes.
AppSettings SheetFields(AppSettings settings) {
    settings.lastDirectory.clear();
    settings.lastUpdate.clear();
    settings.conversionOptions = ConversionOptions::Defaults();
    return settings;
}

// 8 November 2013 is a Friday, 11 November a Monday.
LocalDateTime At(int day, int hour, int minute, int second) {
    // The last field is the weekday, 5 for the Friday and 1 otherwise, so only days 8 and 11 give
    // a consistent date.
    return {2013, 11, day, hour, minute, second, day == 8 ? 5 : 1};
}

// A main window over the gateway on loopback and real data directories,
// with its scheduler, its settings sheet and the user's record of firings.
class SchedulerFlowTest : public ::testing::Test {
protected:
    // Deletes the per-user fired record and the default report so that every task starts unfired
    // and ReportLines starts empty. The error code absorbs the case where they do not exist.
    SchedulerFlowTest() {
        std::error_code error;
        fs::remove_all(FiredRecordFolder(UserDataDir()), error);
        fs::remove(DefaultReportPath(), error);
        // Every service URL points at this fixture's gateway, which serves the demo data up to the
        // same day the clock starts on.
        services_ = AllServicesAt(gateway_.BaseUrl());
    }
    // The window is destroyed first, while the store and services it uses are still alive. Default
    // sheet settings are then written back to the user's persistent settings, which the first test
    // writes to, and the working directory captured at construction is restored.
    ~SchedulerFlowTest() override {
        frame_.reset();
        SaveSheetSettings(*UserSettings(), AppSettings{});
        std::error_code error;
        fs::current_path(startDirectory_, error);
    }

    // Replaces any earlier window with a new one over the fixture's document, settings, in-memory
    // store and gateway services. The callbacks record into signals_, autostartApplied_, played_
    // and sourceChanges_. The startup path is passed with a trailing slash, and the window is
    // shown because mouse clicks and modal sheets need it visible.
    CMainFrame& Frame(const fs::path& startup) {
        frame_ = std::make_unique<CMainFrame>(
            doc_, settings_,
            FrameServices{[](const QUrl&) {}, store_, http_, pump_, services_, services_.history,
                          fs::path(CORVANE_SHARE_DIR) / "help", DefaultReportPath(), UserDataDir(),
                          fs::path(CORVANE_SHARE_DIR), [this] { ++signals_; }, [] { return false; },
                          [this] {
                              // Counts each autostart attempt; the answer comes from
                              // autostartWorks_.
                              ++autostartApplied_;
                              return autostartWorks_;
                          },
                          [this](const std::string& path) { played_.push_back(path); },
                          [this] { ++sourceChanges_; }});
        frame_->Create(MountedVolumes(), startup.string() + "/");
        frame_->show();
        return *frame_;
    }
    // Runs `check` on the settings sheet that `command` opens.
    void WithSheet(int command, std::function<void(SettingsSheet&)> check) {
        // WithModal triggers the command's action and hands the sheet it opens to the handler. The
        // handler waits until the sheet is the active window, so that key clicks such as Escape
        // reach it.
        WithModal<SettingsSheet>([&] { frame_->Command(command)->trigger(); },
                                 [check = std::move(check)](SettingsSheet& sheet) {
                                     ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
                                     check(sheet);
                                 });
    }
    // Reduces the default report to "symbol,flag" lines, the flag being 1 when an entry's result
    // is positive. For example, one stored MSFT entry gives {"MSFT,1"}, and a missing report gives
    // no lines.
    std::vector<std::string> ReportLines() const {
        std::vector<std::string> lines;
        if (const auto report = ReadReport(DefaultReportPath()))
            for (const ReportEntry& entry : report->entries)
                lines.push_back(entry.symbol + "," + std::to_string(entry.result > 0));
        return lines;
    }

    // Members are built in declaration order, so the application exists before the gateway, the
    // document or any widget.
    QApplication& application_ = TestApplication();
    fs::path startDirectory_ = fs::current_path();
    TempDir dir_;
    // The gateway's --today argument matches the clock's start day, so the data it serves and the
    // tasks' due times agree.
    GatewayProcess gateway_{DemoDataDir(), {"--today", "20131108"}};
    RecordingPrompt prompt_;
    // Starts at noon on the Friday; tests move it with Set before each check.
    FixedClock clock_{At(8, 12, 0, 0)};
    // Declared after prompt_ and clock_, which it takes by reference and which must already be
    // built.
    CCorvaneDoc doc_{prompt_, clock_};
    AppSettings settings_;
    InMemorySettingsStore store_;
    CurlHttpClient http_;
    QtEventPump pump_;
    ServiceUrls services_;
    // Incremented by the window's run-ended callback: one per finished run, scheduled or not.
    int signals_ = 0;
    int autostartApplied_ = 0;
    int sourceChanges_ = 0;
    bool autostartWorks_ = true;
    std::vector<std::string> played_;
    std::unique_ptr<CMainFrame> frame_;
};

// A task due at 18:00 must run once per day in total, whichever of the window and the command-line
// tool checks first.
TEST_F(SchedulerFlowTest, ADueTaskFiresOnceWhetherTheAppOrTheCommandLineToolComesFirst) {
    MakeDataDir(dir_ / "ms", {{"MSFT", "MICROSOFT", 3}});
    settings_.tasks[1] = {1, 8, 18, 0, (dir_ / "ms").string(), "Evening"};
    // The task also goes to the user's persistent settings, because the command-line run reads
    // those and not the in-memory store. The test is skipped when they do not read back equal.
    SaveSheetSettings(*UserSettings(), settings_);
    if (LoadSettings(*UserSettings()).tasks != settings_.tasks)
        GTEST_SKIP() << "this build keeps no settings";
    // Five seconds after the task's 18:00, so the check the window makes at start-up already finds
    // it due.
    clock_.Set(At(8, 18, 0, 5));

    // The window's first check comes from its event loop, at start-up.
    CMainFrame& frame = Frame(dir_.Path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return signals_ == 1; }));
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"MSFT,1"});
    EXPECT_GT(ReadBars(dir_ / "ms", "MSFT").size(), 400u);
    EXPECT_TRUE(frame.statusBar()->currentMessage().startsWith(
        QStringLiteral("Scheduled task \"Evening\" ran at 18:00")));
    // A second window check 45 seconds later and a command-line run within the same minute must
    // both find the fired record. So there is no second signal, no tool output and no change to
    // the stored bars.
    const auto stored = ReadAllBars(dir_ / "ms");
    clock_.Set(At(8, 18, 0, 50));
    frame.OnTaskTimer();
    const CliRun cli = Cli({"scheduler", "run", "--services", gateway_.BaseUrl()}, clock_);
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.out, "");
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(ReadAllBars(dir_ / "ms"), stored);

    // Monday the command-line tool, run by cron, comes first.
    clock_.Set(At(11, 18, 0, 1));
    // On Monday the tool fires first and prints the task. The window's check 29 seconds later then
    // sees Monday's record and starts nothing, leaving signals_ at 1.
    const CliRun monday = Cli({"scheduler", "run", "--services", gateway_.BaseUrl()}, clock_);
    EXPECT_TRUE(monday.out.starts_with("task 1 Evening\n")) << monday.out << monday.err;
    clock_.Set(At(11, 18, 0, 30));
    frame.OnTaskTimer();
    EXPECT_EQ(signals_, 1);
    // The streamed message is evaluated only when the expectation fails, and that happens only
    // when shown is non-empty, so front() has an element.
    EXPECT_TRUE(prompt_.shown.empty()) << prompt_.shown.front().text;
    // CheckDirectory reports no inconsistencies in the data directory after both runs.
    EXPECT_EQ(CheckDirectory(dir_ / "ms"), std::vector<std::string>{});
}

// Slot 0 is due at 18:00 over a and slot 1 at 18:01 over b. Slot 1 falls due while an outer
// download is still pumping events.
TEST_F(SchedulerFlowTest, ATaskDueWhileADownloadRunsWaitsForItAndFiresOnce) {
    const fs::path a = dir_ / "a", b = dir_ / "b";
    struct Case {
        const char* name;
        LocalDateTime start;
        std::function<void(CMainFrame&)> runOuter;  // the run during which task 1 falls due
    };
    const Case cases[] = {
        {"a scheduled run", At(8, 18, 0, 10), [](CMainFrame& frame) { frame.OnTaskTimer(); }},
        {"the download dialog's run", At(8, 17, 59, 10),
         [](CMainFrame& frame) {
             frame.OnTaskTimer();  // the check of 17:59: nothing due yet
             // A download dialog over the window fetches MSFT and AAPL into a, the directory the
             // window was opened on.
             DlgDownloadHistQuotes dialog(frame.MakeDownloadContext(), " MSFT AAPL", nullptr,
                                          &frame);
             dialog.SetPreset(" MSFT AAPL", 20111108, 20131108);
             dialog.OnGetQuotes();
         }},
    };
    for (const Case& c : cases) {
        // Each pass resets the fired record and both directories, so the second case starts
        // exactly as the first did.
        fs::remove_all(FiredRecordFolder(UserDataDir()));
        fs::remove_all(a);
        fs::remove_all(b);
        MakeDataDir(a, {{"MSFT", "MICROSOFT", 3}, {"AAPL", "APPLE", 3}});
        MakeDataDir(b, {{"MCD", "MCDONALDS", 3}});
        settings_.tasks[0] = {1, 0, 18, 0, a.string(), "Stocks"};
        settings_.tasks[1] = {1, 0, 18, 1, b.string(), "Food"};
        signals_ = 0;
        clock_.Set(c.start);
        CMainFrame& frame = Frame(a);
        std::deque<std::size_t> heldInside;
        // Stays -1 if the single-shot timer is never delivered, so the check below fails instead
        // of passing on a default 0.
        int signalsInside = -1;
        // Delivered by the outer run's first pump, between two securities.
        QTimer::singleShot(0, [&] {
            // Moving the clock to 18:01:10 inside the outer run makes slot 1 due. The nested check
            // must queue it rather than start a second run, so there is no signal yet and slot 1
            // is in Held.
            clock_.Set(At(8, 18, 1, 10));
            frame.OnTaskTimer();
            heldInside = frame.Scheduler().Held();
            signalsInside = signals_;
        });
        c.runOuter(frame);
        EXPECT_EQ(signalsInside, 0) << c.name;
        EXPECT_THAT(heldInside, ::testing::Contains(1u)) << c.name;
        // Both the outer run and the held one signal. The further 600 ms wait shows that no third
        // run starts and that the held queue is drained.
        ASSERT_TRUE(QTest::qWaitFor([&] { return signals_ == 2; })) << c.name;
        QTest::qWait(600);
        EXPECT_EQ(signals_, 2) << c.name;
        EXPECT_TRUE(frame.Scheduler().Held().empty());
        // Task 1 ran last and alone: its report, every security stored.
        EXPECT_EQ(ReportLines(), std::vector<std::string>{"MCD,1"}) << c.name;
        // Slot 0's securities in a are checked as well: the held run must not have cut the outer
        // run short.
        for (const auto& [directory, symbol] : {std::pair{a, "MSFT"}, {a, "AAPL"}, {b, "MCD"}})
            EXPECT_GT(ReadBars(directory, symbol).size(), 400u) << c.name << " " << symbol;
        EXPECT_EQ(CheckDirectory(a), std::vector<std::string>{});
        EXPECT_TRUE(prompt_.shown.empty()) << c.name << ": " << prompt_.shown.front().text;
        // Destroys the window before the next pass removes the directories it was opened on.
        frame_.reset();
    }
}

TEST_F(SchedulerFlowTest, ALongRunShowsItsProgressWindowAndStopsAtItsCancel) {
    // Every symbol the gateway knows: a list longer than 200 characters.
    std::vector<StoredSecurity> securities;
    std::size_t listLength = 0;
    for (const auto& entry : fs::directory_iterator(DemoDataDir())) {
        const std::string symbol = entry.path().stem().string();
        if (entry.path().extension() != ".csv" || symbol.size() > 14) continue;
        securities.push_back({symbol, symbol, 0});
        // Each symbol adds its length plus one separator, so the sum is the length of the joined
        // list.
        listLength += symbol.size() + 1;
    }
    ASSERT_GT(listLength, 201u);
    MakeDataDir(dir_ / "mi", securities);
    settings_.tasks[0] = {1, 0, 18, 0, (dir_ / "mi").string(), "Milan"};
    clock_.Set(At(8, 18, 0, 0));
    CMainFrame& frame = Frame(dir_.Path());
    bool shown = false;
    // A zero-interval timer fires on every event-loop pass during the run, which happens inside
    // OnTaskTimer. It records whether a visible progress window titled "Scheduled download" ever
    // appeared.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* window = qobject_cast<ProgressWnd*>(widget); window && window->isVisible())
                shown = shown || window->BaseTitle() == QStringLiteral("Scheduled download");
    });
    watch.start(0);
    // Arranged before OnTaskTimer, because the run, and the chance to click its cancel, both
    // happen within that call.
    CancelProgressByMouseOnceShown();
    frame.OnTaskTimer();
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Download is cancelled"});
    const auto report = ReadReport(DefaultReportPath());
    ASSERT_TRUE(report);
    // The cancel lands after at least one security and before ten are reported.
    EXPECT_GE(report->entries.size(), 1u);
    EXPECT_LT(report->entries.size(), 10u);
    EXPECT_EQ(signals_, 1);  // the run ended: the signal follows
    // The window is enabled again once the cancelled run ends.
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(CheckDirectory(dir_ / "mi"), std::vector<std::string>{});
}

TEST_F(SchedulerFlowTest, ARecordThatCannotBeWrittenIsToldOnceAndTheTaskCaughtUp) {
    MakeDataDir(dir_ / "ms", {{"MSFT", "MICROSOFT", 3}});
    settings_.tasks[2] = {1, 0, 18, 0, (dir_ / "ms").string(), "Evening"};
    // The 17:59 check finds nothing due, so the later checks are the first to see the task.
    clock_.Set(At(8, 17, 59, 0));
    CMainFrame& frame = Frame(dir_.Path());
    frame.OnTaskTimer();
    // Every write to the record's temporary file fails as a full disk. Neither the 18:00 nor the
    // 18:01 check can mark the task fired; both refuse to run it, yet only one prompt is expected.
    ArmFileFaults({FilePlan::Kind::DiskFull, 0, 0, "fired.txt.corvane-new"});
    for (int minute : {0, 1}) {
        clock_.Set(At(8, 18, minute, 0));
        frame.OnTaskTimer();
    }
    DisarmFileFaults();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_TRUE(prompt_.shown[0].text.starts_with("Scheduled task \"Evening\" cannot run now: "))
        << prompt_.shown[0].text;
    EXPECT_NE(prompt_.shown[0].text.find("No space left on device"), std::string::npos);
    EXPECT_EQ(signals_, 0);
    // With the faults disarmed, the 18:02 check catches the missed task up, two minutes late, and
    // it runs once.
    clock_.Set(At(8, 18, 2, 0));
    frame.OnTaskTimer();
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"MSFT,1"});
}

TEST_F(SchedulerFlowTest, ATaskWhoseDirectoryIsGoneSaysSoOnceAndStartsNoRun) {
    settings_.tasks[3] = {1, 0, 18, 0, (dir_ / "gone").string(), "Evening"};
    clock_.Set(At(8, 18, 0, 0));
    CMainFrame& frame = Frame(dir_.Path());
    // Two checks 50 ms apart within the due minute must give a single prompt and a single report
    // entry.
    frame.OnTaskTimer();
    QTest::qWait(50);
    frame.OnTaskTimer();
    const std::string why = "Scheduled task \"Evening\": directory " + (dir_ / "gone").string() +
                            " is missing or is not a MetaStock data directory; nothing was "
                            "downloaded.";
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{why});
    const auto report = ReadReport(DefaultReportPath());
    ASSERT_TRUE(report);
    // The report holds one entry with an empty symbol, result 0 and the same message shown to the
    // user.
    EXPECT_EQ(report->entries, (std::vector<ReportEntry>{{"", 0, why}}));
    EXPECT_EQ(signals_, 0);
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(SchedulerFlowTest, TheSchedulerCommandOpensItsPageAndOkStoresEveryPage) {
    // Non-default values on the Startup, Shutdown, Alerts and Scheduler pages make the store
    // comparison below cover each of those pages.
    settings_.shutMinimize = 1;
    settings_.checkVersion = 1;
    settings_.checkPeriodicity = 2;
    settings_.startupDirectory = kStartupChosenDirectory;
    settings_.directoryPath = "/data/ms";
    settings_.downloadSound = kSoundBeep;
    settings_.onDelete = 0;
    settings_.tasks[2] = {1, 8, 18, 0, "/data/ms", "Evening"};
    Frame(dir_.Path());
    const AppSettings before = settings_;
    WithSheet(kCmdScheduler, [](SettingsSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Corvane Settings"));
        QStringList tabs;
        for (int i = 0; i < sheet.Tabs().count(); ++i) tabs << sheet.Tabs().tabText(i);
        EXPECT_EQ(tabs,
                  (QStringList{QStringLiteral(" Startup     "), QStringLiteral(" Shutdown "),
                               QStringLiteral(" Scheduler "), QStringLiteral(" Alerts       "),
                               QStringLiteral(" Data Source ")}));
        EXPECT_EQ(sheet.Tabs().currentIndex(), SettingsSheet::kSchedulerPage);
        // Apply stays off while nothing has changed.
        EXPECT_FALSE(sheet.ApplyButton().isEnabled());
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    // Nothing changed, and every page is in the store, shown or not.
    EXPECT_EQ(settings_, before);
    // The store holds exactly the sheet's fields: SheetFields drops those written only at exit.
    EXPECT_EQ(LoadSettings(store_), SheetFields(settings_));
    // OK applies the autostart setting once even when it is unchanged.
    EXPECT_EQ(autostartApplied_, 1);
}

// A new user chooses where quotes come from without editing a file: a
// service of their own, asked by Test, then the demo history and how many
// requests a download keeps in flight.
TEST_F(SchedulerFlowTest, TheDataSourcePageChoosesTestsAndAppliesASource) {
    Frame(dir_.Path());
    EXPECT_EQ(LoadDataSource(store_).source, DataSource::Live);
    WithSheet(kCmdSettings, [&](SettingsSheet& sheet) {
        QTabBar& bar = *sheet.Tabs().tabBar();
        // The tab is chosen by clicking its rectangle on the tab bar, as a user would, rather than
        // by setting the index.
        UserClick(bar, bar.tabRect(SettingsSheet::kDataSourcePage).center());
        ASSERT_EQ(sheet.Tabs().currentIndex(), SettingsSheet::kDataSourcePage);
        UserClick(Child<QRadioButton>(sheet, "ownSource"));
        QLineEdit& url = Child<QLineEdit>(sheet, "ownUrl");
        ASSERT_TRUE(url.isEnabled());
        QTest::keyClicks(&url, QString::fromStdString(gateway_.BaseUrl()));
        EXPECT_TRUE(sheet.ApplyButton().isEnabled());
        // Test asks the typed service for MSFT daily bars and reports how many came back and the
        // date of the last one.
        UserClick(Child<QPushButton>(sheet, "testSource"));
        EXPECT_THAT(Child<QLabel>(sheet, "testResult").text().toStdString(),
                    ::testing::MatchesRegex(".* answered with [0-9]+ daily bars of MSFT, the "
                                            "last dated 11/0[0-9]/2013\\."));
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    EXPECT_EQ(LoadDataSource(store_), (DataSourceChoice{DataSource::Own, gateway_.BaseUrl()}));
    EXPECT_EQ(sourceChanges_, 1);  // the test took the choice; OK found nothing new

    WithSheet(kCmdSettings, [&](SettingsSheet& sheet) {
        // Set directly here: how the tab is reached was already covered above.
        sheet.Tabs().setCurrentIndex(SettingsSheet::kDataSourcePage);
        UserClick(Child<QRadioButton>(sheet, "demoSource"));
        EXPECT_FALSE(Child<QLineEdit>(sheet, "ownUrl").isEnabled());
        QSpinBox& inFlight = Child<QSpinBox>(sheet, "requestsInFlight");
        EXPECT_EQ(inFlight.value(), 4);
        inFlight.setFocus();
        // Ctrl+A selects the spin box text so that the typed "99" replaces it. The box then clamps
        // to its maximum of 9, and Down lowers that to the 8 stored below.
        QTest::keyClick(&inFlight, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&inFlight, QStringLiteral("99"));  // held at the most there is
        EXPECT_EQ(inFlight.value(), 9);
        QTest::keyClick(&inFlight, Qt::Key_Down);
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    EXPECT_EQ(store_.ReadInt(kServicesSection, "RequestsInFlight", 0), 8);
    EXPECT_EQ(LoadDataSource(store_).source, DataSource::Demo);
    // Choosing the demo source resets the stored history URL to the default.
    EXPECT_EQ(LoadServiceUrls(store_).history, kDefaultServiceUrl);
    EXPECT_EQ(sourceChanges_, 2);
}

TEST_F(SchedulerFlowTest, CancelStoresNothingButWhatWasApplied) {
    Frame(dir_.Path());
    const AppSettings before = settings_;
    // The two ways of cancelling: the button and Escape. Each must discard the clicks made before
    // it.
    const std::function<void(SettingsSheet&)> cancellations[] = {
        [](SettingsSheet& sheet) { UserClick(Child<QPushButton>(sheet, "cancelButton")); },
        [](SettingsSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); },
    };
    for (const auto& cancel : cancellations) {
        WithSheet(kCmdSettings, [&](SettingsSheet& sheet) {
            EXPECT_EQ(sheet.Tabs().currentIndex(), SettingsSheet::kStartupPage);
            UserClick(Child<QCheckBox>(sheet, "checkVersion"));
            UserClick(Child<QCheckBox>(sheet, "startMinimized"));
            EXPECT_TRUE(sheet.ApplyButton().isEnabled());
            cancel(sheet);
        });
        EXPECT_EQ(settings_, before);
        EXPECT_EQ(store_.ReadInt("Settings", "CheckVersion", -1), -1);
        EXPECT_EQ(autostartApplied_, 0);
    }
    // Apply writes the Startup page with its values at that moment, so CheckVersion is stored as 1
    // and StartMinimized as 0. The later startMinimized click is then discarded by Cancel.
    WithSheet(kCmdSettings, [](SettingsSheet& sheet) {
        UserClick(Child<QCheckBox>(sheet, "checkVersion"));
        UserClick(sheet.ApplyButton());
        EXPECT_FALSE(sheet.ApplyButton().isEnabled());
        UserClick(Child<QCheckBox>(sheet, "startMinimized"));
        UserClick(Child<QPushButton>(sheet, "cancelButton"));
    });
    EXPECT_EQ(settings_.checkVersion, 1);
    EXPECT_EQ(store_.ReadInt("Settings", "CheckVersion", -1), 1);
    EXPECT_EQ(settings_.startMinimized, 0);
    EXPECT_EQ(store_.ReadInt("Settings", "StartMinimized", -1), 0);
    // The Alerts page was never shown: Apply left it alone.
    EXPECT_EQ(store_.ReadInt("Settings", "OnDelete", -1), -1);
}

TEST_F(SchedulerFlowTest, TheStartupPageEnablesWhatItsChoicesUse) {
    settings_.checkPeriodicity = 1;
    settings_.directoryPath = "/data/ms";
    Frame(dir_.Path());
    WithSheet(kCmdSettings, [](SettingsSheet& sheet) {
        auto& check = Child<QCheckBox>(sheet, "checkVersion");
        auto& periodicity = Child<QComboBox>(sheet, "checkPeriodicity");
        auto& path = Child<QLineEdit>(sheet, "directoryPath");
        auto& browse = Child<QPushButton>(sheet, "browseStartup");
        // The version check starts off, so the periodicity list is disabled but still shows the
        // stored choice 1 as "Weekly".
        EXPECT_FALSE(periodicity.isEnabled());
        EXPECT_EQ(periodicity.currentText(), QStringLiteral("Weekly"));
        EXPECT_FALSE(path.isEnabled());
        EXPECT_FALSE(browse.isEnabled());
        UserClick(check);
        EXPECT_TRUE(periodicity.isEnabled());
        UserClick(check);
        EXPECT_FALSE(periodicity.isEnabled());
        // Only the chosen-directory radio enables the path field and its Browse button; the root
        // choice disables both again without clearing the text.
        UserClick(Child<QRadioButton>(sheet, "setupDirectory"));
        EXPECT_TRUE(path.isEnabled());
        EXPECT_TRUE(browse.isEnabled());
        UserClick(Child<QRadioButton>(sheet, "rootDirectory"));
        EXPECT_FALSE(path.isEnabled());
        EXPECT_FALSE(browse.isEnabled());
        EXPECT_EQ(path.text(), QStringLiteral("/data/ms"));
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    EXPECT_EQ(settings_.checkVersion, 0);
    EXPECT_EQ(settings_.checkPeriodicity, 1);  // kept while the list was off
    EXPECT_EQ(settings_.startupDirectory, kStartupSystemRoot);
    EXPECT_EQ(settings_.directoryPath, "/data/ms");
}

TEST_F(SchedulerFlowTest, NewAcceptAndTheirRefusals) {
    MakeDataDir(dir_ / "ms", {{"IBM", "IBM", 1}});
    Frame(dir_ / "ms");
    // At 21:07 a new task defaults to that time, shown as "09:07 PM".
    clock_.Set(At(8, 21, 7, 0));
    WithSheet(kCmdScheduler, [&](SettingsSheet& sheet) {
        auto& list = Child<QTreeWidget>(sheet, "taskList");
        auto& title = Child<QLineEdit>(sheet, "taskTitle");
        auto& directory = Child<QLineEdit>(sheet, "taskDirectory");
        auto& accept = Child<QPushButton>(sheet, "acceptTask");
        EXPECT_EQ(list.topLevelItemCount(), 0);
        EXPECT_EQ(Child<QComboBox>(sheet, "taskDays").currentText(), QStringLiteral("Daily"));
        UserClick(accept);  // no row selected: nothing
        EXPECT_TRUE(prompt_.shown.empty());

        // New adds a row titled "?" with the Daily default, the clock's time and the window's
        // directory, puts focus on the title and enables Apply.
        UserClick(Child<QPushButton>(sheet, "newTask"));
        EXPECT_EQ(Row(list, 0), (QStringList{QStringLiteral("?"), QStringLiteral("Daily"),
                                             QStringLiteral("09:07 PM")}));
        EXPECT_EQ(directory.text(), QString::fromStdString((dir_ / "ms").string()));
        EXPECT_TRUE(title.hasFocus());
        EXPECT_TRUE(sheet.ApplyButton().isEnabled());

        // Two refusals follow: an empty title, then a directory that is not a data directory. The
        // second moves focus to the directory field, and neither changes the task, whose title
        // stays "?".
        title.clear();
        UserClick(accept);
        directory.setText(QString::fromStdString(dir_.Path().string()));
        title.setText(QStringLiteral("Evening"));
        UserClick(accept);
        EXPECT_TRUE(directory.hasFocus());
        EXPECT_EQ(prompt_.Texts(),
                  (std::vector<std::string>{"Enter task title",
                                            "Selected directory is not a valid Metastock "
                                            "directory"}));
        EXPECT_EQ(prompt_.shown[0].caption, "Corvane");
        EXPECT_EQ(sheet.SchedulerPage().Tasks()[0].title, "?");

        directory.setText(QString::fromStdString((dir_ / "ms").string()));
        // Index 8 of the days list shows as "Mon-Fri" and is stored as the task's second field, 8.
        Child<QComboBox>(sheet, "taskDays").setCurrentIndex(8);
        Child<QTimeEdit>(sheet, "taskTime").setTime(QTime(18, 0));
        UserClick(accept);
        EXPECT_EQ(Row(list, 0), (QStringList{QStringLiteral("Evening"), QStringLiteral("Mon-Fri"),
                                             QStringLiteral("06:00 PM")}));
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    EXPECT_EQ(settings_.tasks[0], (ScheduleTask{1, 8, 18, 0, (dir_ / "ms").string(), "Evening"}));
    EXPECT_EQ(LoadSettings(store_).tasks[0], settings_.tasks[0]);
    // OK stores the task and arms slot 0 at once.
    EXPECT_TRUE(frame_->Scheduler().Armed(0));
}

TEST_F(SchedulerFlowTest, EachBrowseTakesWhatItsChooserPicks) {
    // The task's folder is gone: its chooser opens at the nearest one there.
    fs::create_directories(dir_ / "deep");
    // The task's folder does not exist, so its chooser is expected to open at the nearest existing
    // parent, deep.
    settings_.tasks[0] = {1, 0, 18, 0, (dir_ / "deep" / "gone").string(), "Evening"};
    settings_.downloadSound = kSoundFile;
    Frame(dir_.Path());
    // Browse on the Scheduler page does not test for a data directory.
    fs::create_directories(dir_ / "plain");
    // Writes a small file so that the chooser lists bell.wav.
    std::ofstream(dir_ / "bell.wav") << "RIFF";
    struct Case {
        int page;
        const char* radio;  // to click first, or empty
        const char* button;
        const char* title;
        fs::path opensIn;
        fs::path chosen;
        const char* edit;
        QString shown;
    };
    const QString plain = QString::fromStdString((dir_ / "plain").string());
    // One case for each Browse button: the page it sits on, the chooser's title, where it opens,
    // the entry to pick, and what the edited field then shows. The sound field shows only the file
    // name.
    const Case cases[] = {
        {SettingsSheet::kSchedulerPage, "", "browseTask", "Select MetaStock directory",
         dir_ / "deep", dir_ / "plain", "taskDirectory", plain},
        {SettingsSheet::kStartupPage, "setupDirectory", "browseStartup", "Select startup directory",
         dir_.Path(), dir_ / "plain", "directoryPath", plain},
        {SettingsSheet::kAlertsPage, "", "browseSound", "Select sound file",
         fs::path(CORVANE_SHARE_DIR) / "Media", dir_ / "bell.wav", "soundFile",
         QStringLiteral("bell.wav")},
    };
    for (const Case& c : cases) {
        WithSheet(kCmdSettings, [&](SettingsSheet& sheet) {
            sheet.Tabs().setCurrentIndex(c.page);
            // The Startup page's Browse is enabled only after the chosen-directory radio, as the
            // test above shows.
            if (*c.radio) UserClick(Child<QRadioButton>(sheet, c.radio));
            bool asked = false;
            // The handler is registered before the click, because the chooser is modal and the
            // click does not return until the chooser closes.
            WhenModal<QFileDialog>([&](QFileDialog& chooser) {
                asked = true;
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
                EXPECT_EQ(chooser.windowTitle(), QString::fromLatin1(c.title));
                EXPECT_EQ(fs::path(chooser.directory().absolutePath().toStdString()), c.opensIn);
                // Nothing offered yet: a missing folder's name would be refused.
                auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(name->text(), QString()) << c.title;
                // The pick is clicked in the chooser's list, then its accept button.
                chooser.setDirectory(QString::fromStdString(dir_.Path().string()));
                // Its list or its detail view, whichever it shows.
                QAbstractItemView* list = nullptr;
                // Takes whichever of the chooser's list or detail view is visible; if both match,
                // the last one found wins.
                for (auto* view : chooser.findChildren<QAbstractItemView*>())
                    if (view->isVisible() && (view->objectName() == QStringLiteral("listView") ||
                                              view->objectName() == QStringLiteral("treeView")))
                        list = view;
                ASSERT_NE(list, nullptr);
                const QString pick = QString::fromStdString(c.chosen.filename().string());
                QModelIndex item;
                // The chooser's model fills in its directory listing asynchronously, so the test
                // waits until the picked name appears among the root's rows.
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    const QModelIndex root = list->rootIndex();
                    for (int row = 0; row < list->model()->rowCount(root); ++row)
                        if (list->model()->index(row, 0, root).data().toString() == pick)
                            item = list->model()->index(row, 0, root);
                    return item.isValid();
                }));
                UserClick(*list->viewport(), list->visualRect(item).center());
                EXPECT_EQ(chooser.selectedFiles(),
                          QStringList{QString::fromStdString(c.chosen.string())});
                auto* box = chooser.findChild<QDialogButtonBox*>();
                ASSERT_NE(box, nullptr);
                // Clicks whichever button in the chooser's box has the accept role.
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) UserClick(*button);
            });
            UserClick(Child<QPushButton>(sheet, c.button));
            EXPECT_TRUE(asked) << c.title;
            EXPECT_EQ(Child<QLineEdit>(sheet, c.edit).text(), c.shown);
            EXPECT_TRUE(sheet.ApplyButton().isEnabled());
            UserClick(Child<QPushButton>(sheet, "okButton"));
        });
    }
    EXPECT_EQ(settings_.tasks[0].path, (dir_ / "plain").string());
    EXPECT_EQ(settings_.directoryPath, (dir_ / "plain").string());
    EXPECT_EQ(settings_.soundPath, (dir_ / "bell.wav").string());
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(SchedulerFlowTest, NewOnAFullTableSaysSoAndChangesNothing) {
    // Every slot is filled, slot n at 06:n, so slot 6 shows 06:06 below.
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot)
        settings_.tasks[slot] = {1, 0, 6, static_cast<int>(slot), "/d", "T" + std::to_string(slot)};
    settings_.tasks[4].title = settings_.tasks[6].title = "Twin";
    Frame(dir_.Path());
    const AppSettings before = settings_;
    WithSheet(kCmdScheduler, [&](SettingsSheet& sheet) {
        auto& list = Child<QTreeWidget>(sheet, "taskList");
        // The last slot in use is the one shown.
        EXPECT_EQ(list.currentItem(), list.topLevelItem(9));
        EXPECT_EQ(Child<QLineEdit>(sheet, "taskTitle").text(), QStringLiteral("T9"));
        UserClick(Child<QPushButton>(sheet, "newTask"));
        // New on a full table raises one error prompt, adds no row and leaves Apply off.
        ASSERT_EQ(prompt_.shown.size(), 1u);
        EXPECT_EQ(prompt_.shown[0].text, "Maximum number of tasks is reached.");
        EXPECT_EQ(prompt_.shown[0].icon, PromptIcon::Error);
        EXPECT_EQ(list.topLevelItemCount(), 10);
        EXPECT_FALSE(sheet.ApplyButton().isEnabled());
        // Two rows of one title each show their own task.
        UserClickRow(list, 6);
        // A row selects its own slot even when two rows share a title, so the lookup goes by row
        // and not by title.
        EXPECT_EQ(sheet.SchedulerPage().CurrentSlot(), 6u);
        EXPECT_EQ(Child<QTimeEdit>(sheet, "taskTime").time(), QTime(6, 6));
        UserClickRow(list, 4);
        EXPECT_EQ(sheet.SchedulerPage().CurrentSlot(), 4u);
        UserClick(Child<QPushButton>(sheet, "cancelButton"));
    });
    EXPECT_EQ(settings_, before);
}

TEST_F(SchedulerFlowTest, DeleteDisarmsAtOnceThoughTheSheetIsCancelled) {
    MakeDataDir(dir_ / "ms", {{"MSFT", "MICROSOFT", 3}});
    settings_.tasks[5] = {1, 0, 18, 0, (dir_ / "ms").string(), "Evening"};
    clock_.Set(At(8, 17, 0, 0));
    CMainFrame& frame = Frame(dir_.Path());
    // The enabled task is armed at start-up, with its 18:00 still ahead of the 17:00 clock.
    ASSERT_TRUE(frame.Scheduler().Armed(5));
    WithSheet(kCmdScheduler, [](SettingsSheet& sheet) {
        auto& list = Child<QTreeWidget>(sheet, "taskList");
        UserClickRow(list, 0);
        // Delete disarms the slot at once, even though Escape then cancels the sheet. The settings
        // keep the task, the store gets no Scheduler5 entry, and the 18:00 check runs nothing and
        // writes no report.
        UserClick(Child<QPushButton>(sheet, "deleteTask"));
        EXPECT_EQ(list.topLevelItemCount(), 0);
        EXPECT_TRUE(Child<QLineEdit>(sheet, "taskTitle").text().isEmpty());
        EXPECT_FALSE(Child<QCheckBox>(sheet, "taskEnabled").isChecked());
        QTest::keyClick(&sheet, Qt::Key_Escape);
    });
    EXPECT_EQ(settings_.tasks[5].title, "Evening");
    EXPECT_EQ(store_.ReadString("Scheduler5", "Title", "-"), "-");
    EXPECT_FALSE(frame.Scheduler().Armed(5));
    clock_.Set(At(8, 18, 0, 0));
    frame.OnTaskTimer();
    EXPECT_EQ(signals_, 0);
    EXPECT_FALSE(fs::exists(DefaultReportPath()));
    // The sheet accepted arms it again.
    WithSheet(kCmdScheduler,
              [](SettingsSheet& sheet) { UserClick(Child<QPushButton>(sheet, "okButton")); });
    EXPECT_TRUE(frame.Scheduler().Armed(5));
}

TEST_F(SchedulerFlowTest, PlaySoundWithoutAFileTakesTheShippedOne) {
    Frame(dir_.Path());
    const std::string shipped = (fs::path(CORVANE_SHARE_DIR) / "Media" / "complete.wav").string();
    ASSERT_TRUE(fs::is_regular_file(shipped));
    WithSheet(kCmdSettings, [](SettingsSheet& sheet) {
        sheet.Tabs().setCurrentIndex(SettingsSheet::kAlertsPage);
        auto& test = Child<QPushButton>(sheet, "testSound");
        // Test stays disabled until playSound is chosen; with no path set, the field shows the
        // shipped complete.wav.
        EXPECT_FALSE(test.isEnabled());
        UserClick(Child<QRadioButton>(sheet, "playSound"));
        EXPECT_TRUE(test.isEnabled());
        EXPECT_EQ(Child<QLineEdit>(sheet, "soundFile").text(), QStringLiteral("complete.wav"));
        UserClick(test);
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    // Test played the shipped file by its full path, through the played_ callback.
    EXPECT_EQ(played_, std::vector<std::string>{shipped});
    EXPECT_EQ(settings_.downloadSound, kSoundFile);
    // A sound path emptied elsewhere shows the shipped file again.
    settings_.soundPath.clear();
    WithSheet(kCmdSettings, [](SettingsSheet& sheet) {
        EXPECT_EQ(Child<QLineEdit>(sheet, "soundFile").text(), QStringLiteral("complete.wav"));
        EXPECT_EQ(sheet.findChild<DlgAlerts*>()->SoundPath(),
                  (fs::path(CORVANE_SHARE_DIR) / "Media" / "complete.wav").string());
        QTest::keyClick(&sheet, Qt::Key_Escape);
    });
}

TEST_F(SchedulerFlowTest, SettingsThatCannotBeWrittenAreToldOf) {
    fs::create_directories(dir_ / "Corvane.conf");  // a folder where the file should be
    QSettingsStore unwritable(QString::fromStdString((dir_ / "Corvane.conf").string()));
    // Autostart fails here. The window is built by hand because it needs the unwritable store, and
    // it passes an empty last callback.
    autostartWorks_ = false;
    frame_ = std::make_unique<CMainFrame>(doc_, settings_,
                                          FrameServices{[](const QUrl&) {},
                                                        unwritable,
                                                        http_,
                                                        pump_,
                                                        services_,
                                                        services_.history,
                                                        fs::path(CORVANE_SHARE_DIR) / "help",
                                                        DefaultReportPath(),
                                                        UserDataDir(),
                                                        fs::path(CORVANE_SHARE_DIR),
                                                        [] {},
                                                        [] { return false; },
                                                        [this] { return autostartWorks_; },
                                                        [](const std::string&) {},
                                                        {}});
    frame_->Create(MountedVolumes(), dir_.Path().string() + "/");
    frame_->show();
    WithSheet(kCmdSettings, [](SettingsSheet& sheet) {
        // Toggles the autostart checkbox, so that OK tries to write both the autostart entry and
        // the settings.
        UserClick(Child<QCheckBox>(sheet, "startWithWindows"));
        UserClick(Child<QPushButton>(sheet, "okButton"));
    });
    // Both failures are told, in this order: the autostart entry first, then the settings file.
    EXPECT_EQ(prompt_.Texts(),
              (std::vector<std::string>{
                  "Corvane could not be set to start at log-on: its autostart entry cannot be "
                  "written.",
                  "The settings could not be saved: the settings file cannot be written. They "
                  "apply until Corvane ends."}));
    // The choice still applies in memory for this session.
    EXPECT_EQ(settings_.startWithWindows, 1);
}

}  // namespace
}  // namespace corvane::test
