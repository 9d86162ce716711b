/*
 * Drives the application object and its main window end to end on the offscreen platform: startup
 * defaults, the single-instance lock, exit and tray behaviour, command enabling, toolbar and
 * menus, the chart pane, repair and import from the Tools menu, status-bar prompts, help and the
 * download signal. The fixture builds a CorvaneApp over a real settings file in a temporary
 * directory and records the prompts shown, the URLs opened, the sounds played and the service
 * starts. Each test first calls Start or StartIn, then selects rows and enables or triggers
 * commands by id through the frame's command table. Tests that check saved values call RunExit and
 * reread the settings file through a second QSettingsStore.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QHostInfo>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "app/FiredRecord.h"
#include "app/gui/CorvaneApp.h"
#include "import/gui/DlgImport.h"
#include "platform/CurlHttpClient.h"
#include "platform/UserPaths.h"
#include "platform/qt/QSettingsStore.h"
#include "store/StoreMessages.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/RecordingSound.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/QtTestApplication.h"
#include "ui/gui/QCustomPlotHeader.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// The application object over a real settings file, with its main window
// on the offscreen platform; the browser and the sound card are recorded.
class MainWindowTest : public ::testing::Test {
protected:
    // The application goes first so its window and lock are torn down before the working directory
    // is put back; startup moves it, as the first-run test sees with "/". A failure to restore is
    // swallowed through the error_code.
    ~MainWindowTest() override {
        app_.reset();
        std::error_code error;
        fs::current_path(startDirectory_, error);
    }

    // Opened URLs are appended to opened_, the lock sits under dir_/run, and each service start
    // bumps servicesStarted_. RunStartup is expected to succeed even when a second copy is
    // refused, so callers check MainFrame() for whether a window exists. Assigning app_ destroys
    // any earlier application only after the new one has been built.
    CorvaneApp& Start() {
        app_ = std::make_unique<CorvaneApp>(
            AppEnvironment{*store_,
                           prompt_,
                           clock_,
                           sound_,
                           http_,
                           [this](const QUrl& url) { opened_.push_back(url); },
                           dir_ / "run" / "corvane.lock",
                           CORVANE_SHARE_DIR,
                           [this] { ++servicesStarted_; },
                           {}});
        EXPECT_TRUE(app_->RunStartup());
        return *app_;
    }
    // Starts in a data directory holding the given securities.
    CMainFrame& StartIn(const std::vector<StoredSecurity>& securities) {
        // The settings must be written before Start, since startup reads them: StartupDirectory
        // set to the chosen-directory mode makes startup open DirectoryPath instead of the
        // filesystem root.
        MakeDataDir(data_, securities);
        store_->WriteInt("Settings", "StartupDirectory", kStartupChosenDirectory);
        store_->WriteString("Settings", "DirectoryPath", data_.string());
        Start();
        EXPECT_NE(app_->MainFrame(), nullptr);
        return *app_->MainFrame();
    }
    // Rows are added to the details view's current selection and never replace it, so a test that
    // wants a single row clears the selection first, as the chart test does; {0, 1} selects the
    // first two securities.
    void SelectRows(std::initializer_list<int> rows) {
        CRightListView& list = app_->MainFrame()->List();
        for (int row : rows)
            list.DetailsView().selectionModel()->select(
                list.Model().index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Both helpers fetch the QAction registered for a command id on the main frame, so they are
    // only usable after a start that produced a window.
    bool Enabled(int command) const { return app_->MainFrame()->Command(command)->isEnabled(); }
    void Trigger(int command) { app_->MainFrame()->Command(command)->trigger(); }

    // Members initialise in declaration order: the QApplication exists before any Qt object, the
    // start directory is captured before anything moves it, data_ and settingsFile_ depend on dir_
    // above them, and app_ comes last so it is the first member destroyed.
    QApplication& application_ = TestApplication();
    fs::path startDirectory_ = fs::current_path();
    TempDir dir_;
    fs::path data_ = dir_ / "quotes";
    QString settingsFile_ = QString::fromStdString((dir_ / "Corvane.conf").string());
    std::unique_ptr<QSettingsStore> store_ = std::make_unique<QSettingsStore>(settingsFile_);
    RecordingPrompt prompt_;
    FixedClock clock_;
    RecordingSound sound_;
    CurlHttpClient http_;
    std::vector<QUrl> opened_;
    int servicesStarted_ = 0;
    std::unique_ptr<CorvaneApp> app_;
};

TEST_F(MainWindowTest, FirstRunHasTheDefaultsAndOpensTheRootOfTheSystem) {
    CorvaneApp& app = Start();
    ASSERT_NE(app.MainFrame(), nullptr);
    const AppSettings& s = app.Settings();
    // On a fresh settings file only the three confirmation flags default to 1; the other listed
    // flags are all 0, so their sum must be 0.
    EXPECT_EQ(s.onShutdown, 1);
    EXPECT_EQ(s.onDelete, 1);
    EXPECT_EQ(s.onOverwrite, 1);
    EXPECT_EQ(s.shutMinimize + s.afterDownload + s.checkVersion + s.startMinimized +
                  s.startWithWindows + s.startupDirectory + s.downloadSound,
              0);
    EXPECT_TRUE(s.lastDirectory.empty() && s.directoryPath.empty() && s.soundPath.empty());
    // With StartupDirectory left at 0 the root is opened: it becomes the current directory and the
    // first tree item.
    EXPECT_EQ(app.ResolveStartupDirectory(), "/");
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_EQ(servicesStarted_, 1);
    EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(app.MainFrame()->Tree().topLevelItem(0)->text(0), QStringLiteral("Local Disk (/)"));
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(MainWindowTest, ASecondCopyIsRefusedAndALockLeftByACrashIsNot) {
    fs::create_directories(dir_ / "run");
    {
        QLockFile first(QString::fromStdString((dir_ / "run" / "corvane.lock").string()));
        // Qt treats a stale time of 0 as never stale, so this lock counts as held by a live copy
        // for as long as the block runs.
        first.setStaleLockTime(0);
        ASSERT_TRUE(first.tryLock(0));
        Start();
        // The refused start builds no window, shows exactly one critical prompt, and RunExit still
        // returns 0.
        EXPECT_EQ(app_->MainFrame(), nullptr);
        ASSERT_EQ(prompt_.shown.size(), 1u);
        EXPECT_EQ(prompt_.shown[0].text, "Previous Corvane instance's detected.");
        EXPECT_EQ(prompt_.shown[0].caption, "Corvane Critical Error");
        EXPECT_EQ(prompt_.shown[0].icon, PromptIcon::Error);
        EXPECT_EQ(app_->RunExit(), 0);
    }
    // A copy that crashed left its lock behind, naming a process that is gone.
    std::ofstream(dir_ / "run" / "corvane.lock")
        << "2147483646\n"
        << QCoreApplication::applicationName().toStdString() << "\n"
        << QHostInfo::localHostName().toStdString() << "\n";
    // The lock written above names a process id, the application name and this host, the layout
    // QLockFile reads; that process is not running, so the next start takes the lock over without
    // a prompt.
    prompt_.shown.clear();
    Start();
    EXPECT_NE(app_->MainFrame(), nullptr);
    EXPECT_TRUE(prompt_.shown.empty());
}

// A message box waits for the user in an event loop of its own.
class WaitingPrompt : public RecordingPrompt {
public:
    // The answer is recorded first; the wait then keeps the event loop running for 300 ms, as a
    // real modal box would, so timers of the refusing copy get the chance to fire while the
    // question is up.
    PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                      PromptButtons buttons) override {
        const PromptAnswer answer = RecordingPrompt::Show(text, caption, icon, buttons);
        QTest::qWait(300);
        return answer;
    }
};

TEST_F(MainWindowTest, ACopyRefusedAtStartUpClaimsNoScheduledTask) {
    MakeDataDir(data_, {{"IBM", "INTL BUSINESS MACH", 3}});
    const AppSettings noon = [&] {
        AppSettings settings;
        settings.tasks[0] = {1, 0, 12, 0, data_.string(), "Noon"};  // the clock's minute
        return settings;
    }();
    SaveSheetSettings(*store_, noon);
    for (const char* key : {"HistoryUrl", "QuoteUrl", "ForexUrl"})
        store_->WriteString("Services", key, "http://127.0.0.1:9");  // nothing answers
    // The fired-record folder is removed, so any record read afterwards was written by the starts
    // in this test.
    const fs::path records = FiredRecordFolder(UserDataDir());
    fs::remove_all(records);
    fs::create_directories(dir_ / "run");
    {
        QLockFile first(QString::fromStdString((dir_ / "run" / "corvane.lock").string()));
        ASSERT_TRUE(first.tryLock(0));
        WaitingPrompt prompt;
        int refusedStarts = 0;
        // Built as a local rather than through Start so it uses the waiting prompt and its own
        // start counter.
        CorvaneApp refused(AppEnvironment{*store_,
                                          prompt,
                                          clock_,
                                          sound_,
                                          http_,
                                          [](const QUrl&) {},
                                          dir_ / "run" / "corvane.lock",
                                          CORVANE_SHARE_DIR,
                                          [&] { ++refusedStarts; },
                                          {}});
        EXPECT_TRUE(refused.RunStartup());
        EXPECT_EQ(refused.MainFrame(), nullptr);
        // A refused copy starts no gateway for nothing.
        EXPECT_EQ(refusedStarts, 0);
        EXPECT_EQ(prompt.Texts(),
                  std::vector<std::string>{"Previous Corvane instance's detected."});
        EXPECT_EQ(refused.RunExit(), 0);
    }
    // A record exists after the refused run, yet neither its checked time nor task 0's fired slot
    // is set: the refused copy claimed nothing.
    const std::optional<FiredRecord> record = ReadFiredRecord(records);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->checked.has_value());
    EXPECT_FALSE(record->fired[0].has_value());
    // The copy that starts claims the task as its window shows.
    Start();
    // qWaitFor polls until the started copy has written the fired time for task 0, or gives up
    // after its default timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFiredRecord(records)->fired[0].has_value(); }));
}

TEST_F(MainWindowTest, ExitAsksAndTheExitSavesTheExitSettings) {
    CMainFrame& frame = StartIn({{"IBM", "INTL BUSINESS MACH", 3}});
    QSignalSpy ended(&frame, &CMainFrame::Ended);
    // These are changed in memory after startup; exit writes the CurrentOption values but not
    // sheet settings, so OnDelete reads back as the -1 default.
    app_->Settings().lastDirectory = data_.string() + "/";
    app_->Settings().conversionOptions.extension = "csv";
    app_->Settings().onDelete = 0;  // a sheet setting: not written at exit

    // The first exit is answered No: the window stays and Ended is not emitted.
    prompt_.answers = {PromptAnswer::No};
    Trigger(kCmdExit);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Are you sure you want to exit Corvane?"});
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(ended.count(), 0);

    Trigger(kCmdExit);  // answered Yes
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(app_->RunExit(), 0);
    // A separate store over the same file sees only what RunExit wrote to disk.
    QSettingsStore reread(settingsFile_);
    EXPECT_EQ(reread.ReadString("CurrentOption", "LastDirectory", ""), data_.string() + "/");
    EXPECT_EQ(reread.ReadString("CurrentOption", "Extension", ""), "csv");
    EXPECT_EQ(reread.ReadInt("Settings", "OnDelete", -1), -1);
}

TEST_F(MainWindowTest, ClosingWithShutMinimizeKeepsTheSystemRunning) {
    // With ShutMinimize set, closing the window moves it to the tray without asking or ending;
    // only Exit, the last entry of the tray menu, asks and ends.
    store_->WriteInt("Settings", "ShutMinimize", 1);
    CMainFrame& frame = StartIn({});
    QSignalSpy ended(&frame, &CMainFrame::Ended);
    frame.close();
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_TRUE(frame.IsInTray());
    EXPECT_EQ(ended.count(), 0);
    Trigger(kCmdRestore);
    EXPECT_FALSE(frame.IsInTray());
    EXPECT_TRUE(frame.isVisible());

    QAction* trayExit = frame.TrayMenu().actions().back();
    EXPECT_EQ(trayExit->text(), QStringLiteral("E&xit"));
    trayExit->trigger();
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Are you sure you want to exit Corvane?"});
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(MainWindowTest, CommandsFollowTheListsState) {
    CMainFrame& frame = StartIn({{"IBM", "IBM CORP", 3}, {"MSFT", "MICROSOFT", 2}});
    const int selectionCommands[] = {
        kCmdOpen,     kCmdProperties, kCmdRename,       kCmdDelete,  kCmdCopy,          kCmdCut,
        kCmdDownload, kCmdCharts,     kCmdFundamentals, kCmdConvert, kCmdMarketBreadth, kCmdIndex};
    const int rowCommands[] = {kCmdSelectAll, kCmdLargeIcons, kCmdSmallIcons, kCmdList,
                               kCmdReports};
    const int alwaysCommands[] = {kCmdExit,      kCmdToolbar,  kCmdStatusBar,     kCmdContents,
                                  kCmdAbout,     kCmdReport,   kCmdNewSecurity,   kCmdUpdateSymbols,
                                  kCmdScheduler, kCmdSettings, kCmdBatchDownload, kCmdCheckUpdates};

    // Selection commands need a selected row, row commands need rows in the directory list, and
    // the remaining commands stay enabled whatever the list shows.
    for (int id : selectionCommands) EXPECT_FALSE(Enabled(id)) << id;
    for (int id : rowCommands) EXPECT_TRUE(Enabled(id)) << id;
    SelectRows({0});
    for (int id : selectionCommands) EXPECT_TRUE(Enabled(id)) << id;
    for (int id : alwaysCommands) EXPECT_TRUE(Enabled(id)) << id;

    // Paste follows the clipboard, so after clearing it the states are refreshed by hand; copying
    // a selected security then enables Paste.
    QGuiApplication::clipboard()->clear();
    frame.UpdateCommandStates();
    EXPECT_FALSE(Enabled(kCmdPaste));
    Trigger(kCmdCopy);
    EXPECT_TRUE(Enabled(kCmdPaste));

    // Opening IBM switches the list to its price view and titles the window with its name; there,
    // even with a row selected, the selection and row commands and Paste are all disabled.
    Trigger(kCmdOpen);
    ASSERT_TRUE(frame.List().IsPriceView());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Corvane [IBM CORP]"));
    SelectRows({0});
    for (int id : selectionCommands) EXPECT_FALSE(Enabled(id)) << id;
    for (int id : rowCommands) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(kCmdPaste));
    for (int id : alwaysCommands) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MainWindowTest, ToolbarAndPromptsFollowTheCommandTable) {
    CMainFrame& frame = StartIn({});
    // Separators are recorded as "|" so the expected list shows the toolbar's grouping.
    QStringList buttons;
    for (QAction* action : frame.ToolBar().actions())
        buttons << (action->isSeparator() ? QStringLiteral("|") : action->text());
    // The first item is the New button with its drop-down, a widget of its own.
    EXPECT_EQ(
        buttons.mid(1),
        (QStringList{QStringLiteral("&Open"), QStringLiteral("&Properties"), QStringLiteral("|"),
                     QStringLiteral("&Rename"), QStringLiteral("&Delete"), QStringLiteral("|"),
                     QStringLiteral("Last Collection &Report"), QStringLiteral("&Download "),
                     QStringLiteral("|"), QStringLiteral("&Settings")}));
    EXPECT_EQ(frame.Command(kCmdOpen)->statusTip(),
              QStringLiteral("Display data for selected security"));
    EXPECT_EQ(frame.Command(kCmdOpen)->toolTip(), QStringLiteral("Open"));
    // Paste carries two shortcuts, compared in this order.
    EXPECT_EQ(frame.Command(kCmdPaste)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_V),
                                   QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));
}

TEST_F(MainWindowTest, ViewModesSwitchTheListAndCarryTheRadioMark) {
    CMainFrame& frame = StartIn({{"IBM", "IBM", 1}});
    // Details is the starting mode, with Reports checked; the view commands act as one radio
    // group, so checking Large Icons unchecks Reports.
    EXPECT_EQ(frame.List().GetViewMode(), CRightListView::Details);
    EXPECT_TRUE(frame.Command(kCmdReports)->isChecked());
    Trigger(kCmdLargeIcons);
    EXPECT_EQ(frame.List().GetViewMode(), CRightListView::LargeIcons);
    EXPECT_TRUE(frame.Command(kCmdLargeIcons)->isChecked());
    EXPECT_FALSE(frame.Command(kCmdReports)->isChecked());
    Trigger(kCmdList);
    EXPECT_EQ(frame.List().GetViewMode(), CRightListView::List);
}

TEST_F(MainWindowTest, WebDataOpensThePagesOfTheFirstSelectedSymbol) {
    store_->WriteString("Services", "QuoteUrl", "http://quotes.example:8080/");
    StartIn({{"IBM", "INTL BUSINESS MACH", 1}, {"M&T", "M AND T BANK", 1}});
    // With two rows selected both web commands use only the first symbol, IBM; M&T is then
    // selected alone for the third page.
    SelectRows({0, 1});
    Trigger(kCmdCharts);
    Trigger(kCmdFundamentals);
    app_->MainFrame()->List().DetailsView().selectionModel()->clearSelection();
    SelectRows({1});
    Trigger(kCmdFundamentals);
    // Each URL is the QuoteUrl setting followed by a page path and the symbol; in the third, the &
    // of M&T is percent-encoded as %26 so it stays inside the s value.
    ASSERT_EQ(opened_.size(), 3u);
    EXPECT_EQ(opened_[0].toString(),
              QStringLiteral("http://quotes.example:8080/q/"
                             "ta?s=IBM&t=6m&l=on&z=m&q=b&p=e20,m50,m200&a=m26-12-9,ss&c="));
    EXPECT_EQ(opened_[1].toString(), QStringLiteral("http://quotes.example:8080/q/ks?s=IBM"));
    // A symbol cannot add fields of its own to the query.
    EXPECT_EQ(opened_[2].query(QUrl::FullyEncoded), QStringLiteral("s=M%26T"));
}

TEST_F(MainWindowTest, ShortcutsAndTheContextMenuReachTheCommands) {
    CMainFrame& frame = StartIn({{"IBM", "INTL BUSINESS MACH", 1}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    SelectRows({0});
    frame.List().DetailsView().setFocus();
    QGuiApplication::clipboard()->clear();
    // Ctrl+C with the list focused copies the selected row as text, and that text begins with
    // "0,".
    QTest::keyClick(&frame.List().DetailsView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("0,")));

    // The built menu is owned here and deleted by the unique_ptr; entries are checked by position,
    // so indices 7 and 8 must stay Convert to ASCII and Market Breadth.
    std::unique_ptr<QMenu> menu(frame.BuildListContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Open"), QStringLiteral("&Properties"),
                                  QStringLiteral("&Rename"), QStringLiteral("Dele&te"),
                                  QStringLiteral("Cop&y"), QStringLiteral("C&ut"),
                                  QStringLiteral("&Download"), QStringLiteral("&Convert to ASCII"),
                                  QStringLiteral("&Market Breadth"), QStringLiteral("Web Data"),
                                  QStringLiteral("Sch&eduler"), QStringLiteral("&Settings")}));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[7]->isEnabled());  // Convert to ASCII
    EXPECT_TRUE(menu->actions()[8]->isEnabled());  // Market Breadth
    menu->actions()[0]->trigger();
    EXPECT_TRUE(frame.List().IsPriceView());
}

// View > Chart shows the pane under the list, on the first selected
// security; what changes the directory's bars changes the chart.
TEST_F(MainWindowTest, TheChartFollowsTheSelectionAndKeepsItsPlace) {
    CMainFrame& frame =
        StartIn({{"IBM", "INTL BUSINESS MACH", 30}, {"MSFT", "MICROSOFT", 20}, {"NEW", "NEW", 0}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The View menu is the menu bar's third item and Chart its third action; the chart starts
    // hidden.
    QMenu* view = frame.menuBar()->actions()[2]->menu();
    ASSERT_EQ(view->actions()[2], frame.Command(kCmdChart));
    EXPECT_EQ(frame.Command(kCmdChart)->text(), QStringLiteral("C&hart"));
    EXPECT_FALSE(frame.Chart().isVisible());
    SelectRows({0});
    // Letting queued selection handling run shows that a hidden chart loads no symbol.
    QTest::qWait(0);
    EXPECT_EQ(frame.Chart().Symbol(), "");  // hidden, it reads nothing

    Trigger(kCmdChart);
    EXPECT_TRUE(frame.Command(kCmdChart)->isChecked());
    EXPECT_TRUE(frame.Chart().isVisible());
    // The chart fills after events are processed, so QTRY_COMPARE polls; IBM was made with 30
    // bars, and NEW, made with none, gets the no-bars note.
    QTRY_COMPARE(frame.Chart().Symbol(), std::string("IBM"));
    EXPECT_EQ(frame.Chart().Series().bars.size(), 30u);
    frame.List().DetailsView().clearSelection();
    SelectRows({2});
    QTRY_COMPARE(frame.Chart().Symbol(), std::string("NEW"));
    EXPECT_TRUE(frame.Chart().Note().contains(QStringLiteral("has no bars yet")));
    frame.List().DetailsView().clearSelection();
    SelectRows({1});
    QTRY_COMPARE(frame.Chart().Symbol(), std::string("MSFT"));

    // Copy with the chart focused copies its picture, not the rows.
    frame.Chart().Plot().setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&frame.Chart().Plot(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // And so does Edit > Copy, clicked in the menu.
    QGuiApplication::clipboard()->clear();
    // The Edit menu is the menu bar's second item; its centre is mapped into frame coordinates
    // because the click goes to the window handle.
    QAction* editMenu = frame.menuBar()->actions()[1];
    QTest::mouseClick(
        frame.windowHandle(), Qt::LeftButton, {},
        frame.menuBar()->mapTo(&frame, frame.menuBar()->actionGeometry(editMenu).center()));
    QMenu* edit = editMenu->menu();
    QTRY_VERIFY(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton, {},
                      edit->actionGeometry(frame.Command(kCmdCopy)).center());
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

    // The directory read again (as a download ends) reads the bars again.
    fs::remove(data_ / "F2.DAT");
    // With F2.DAT removed, rereading the directory makes the chart report that MSFT's file cannot
    // be opened while still naming MSFT.
    frame.List().ReloadSecurityList();
    QTRY_COMPARE(frame.Chart().Note(), QString::fromLatin1(kCanNotOpenSecurityFile));
    EXPECT_EQ(frame.Chart().Symbol(), "MSFT");
    // Deleting the security shown clears the chart.
    frame.List().DetailsView().setFocus();
    // The Delete key with the list focused deletes MSFT, the security shown, and the chart is
    // cleared.
    QTest::keyClick(&frame.List().DetailsView(), Qt::Key_Delete);
    QTRY_COMPARE(frame.Chart().Symbol(), std::string());

    // The pane's height and its being shown outlast the session.
    QSplitterHandle* handle = frame.ChartSplitter().handle(1);
    QTest::mousePress(handle, Qt::LeftButton);
    QTest::mouseMove(handle, QPoint(handle->width() / 2, -40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(handle->width() / 2, -40));
    const int height = frame.ChartSplitter().sizes()[1];
    EXPECT_EQ(app_->Settings().chartHeight, height);
    EXPECT_EQ(app_->RunExit(), 0);
    QSettingsStore reread(settingsFile_);
    EXPECT_EQ(reread.ReadInt("Settings", "ShowChart", 0), 1);
    EXPECT_EQ(reread.ReadInt("Settings", "ChartHeight", 0), height);
    // The first application is destroyed before the restart, so only one application holds the
    // lock; the new window reopens the chart checked, visible and at the saved height.
    app_.reset();
    CMainFrame& again = *Start().MainFrame();
    EXPECT_TRUE(again.Command(kCmdChart)->isChecked());
    EXPECT_TRUE(again.Chart().isVisible());
    EXPECT_EQ(again.ChartSplitter().sizes()[1], height);
}

// The Delete key deletes the selected securities where the list has the
// focus, after the usual question; in the folder tree it deletes nothing.
TEST_F(MainWindowTest, TheDeleteKeyDeletesTheSelectedSecurities) {
    CMainFrame& frame = StartIn({{"IBM", "INTL BUSINESS MACH", 1}, {"MSFT", "MICROSOFT", 1}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    SelectRows({0});
    frame.Tree().setFocus();
    // Delete with the folder tree focused deletes nothing; both entries remain on disk.
    QTest::keyClick(&frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(ReadEntries(data_).size(), 2u);
    frame.List().DetailsView().setFocus();
    QTest::keyClick(&frame.List().DetailsView(), Qt::Key_Delete);
    ASSERT_FALSE(prompt_.shown.empty());
    EXPECT_EQ(prompt_.shown.back().text, "Are you sure you want to delete selected securities?");
    ASSERT_EQ(ReadEntries(data_).size(), 1u);
    EXPECT_EQ(ReadEntries(data_)[0].symbol, "MSFT");
}

TEST_F(MainWindowTest, ADamagedDirectoryIsNamedAndRepairedFromTheToolsMenu) {
    MakeDataDir(data_, {{"IBM", "INTL BUSINESS MACH", 3}, {"MSFT", "MICROSOFT", 2}});
    std::fstream emaster(data_ / "EMASTER", std::ios::in | std::ios::out | std::ios::binary);
    // The stream starts at offset 0, so put overwrites the first byte of EMASTER's header.
    emaster.put(9);  // the header claims nine securities
    emaster.close();
    store_->WriteInt("Settings", "StartupDirectory", kStartupChosenDirectory);
    store_->WriteString("Settings", "DirectoryPath", data_.string());
    CMainFrame& frame = *Start().MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The damage note names the mismatch between header and file, while the list still shows the
    // two records the file holds.
    EXPECT_TRUE(frame.DamageNote().contains(
        QStringLiteral("EMASTER: its header counts 9 records, the file holds 2")))
        << frame.DamageNote().toStdString();
    EXPECT_EQ(frame.List().Model().rowCount(), 2);  // shows what it can

    // The Tools menu opened with the mouse, its command clicked.
    QMenuBar* bar = frame.menuBar();
    QAction* tools = nullptr;
    // The Tools menu is looked up by its text rather than by position.
    for (QAction* action : bar->actions())
        if (action->text() == QStringLiteral("&Tools")) tools = action;
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools).center());
    QMenu* menu = tools->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* repair = frame.Command(kCmdCheckRepair);
    ASSERT_TRUE(repair->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(repair).center());

    ASSERT_FALSE(prompt_.shown.empty());
    // The report starts with the directory and puts each fix on a "- " line; afterwards the damage
    // note is empty and both rows remain.
    EXPECT_TRUE(prompt_.shown.back().text.starts_with("Repaired in " + data_.string() + ":\n- "))
        << prompt_.shown.back().text;
    EXPECT_NE(prompt_.shown.back().text.find("EMASTER: record count set to 2"), std::string::npos);
    EXPECT_TRUE(frame.DamageNote().isEmpty());
    EXPECT_EQ(frame.List().Model().rowCount(), 2);
}

TEST_F(MainWindowTest, TextFilesImportedFromTheToolsMenu) {
    CMainFrame& frame = StartIn({{"IBM", "INTL BUSINESS MACH", 3}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const fs::path text = dir_ / "MSFT.csv";
    std::ofstream(text) << "Date,Open,High,Low,Close,Volume\n2005-01-03,1,2,0.5,1.5,100\n";

    QMenuBar* bar = frame.menuBar();
    QAction* tools = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == QStringLiteral("&Tools")) tools = action;
    ASSERT_NE(tools, nullptr);
    QAction* import = frame.Command(kCmdImport);
    EXPECT_EQ(import->text(), QStringLiteral("&Import from ASCII..."));
    // The first lambda opens the import dialog through the Tools menu with the mouse; the second
    // drives the dialog, whose file chooser is replaced so that choosing files yields the CSV
    // written above.
    WithModal<DlgImport>(
        [&] {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools).center());
            QMenu* menu = tools->menu();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(import).center());
        },
        [&](DlgImport& dialog) {
            dialog.SetFileChooser(
                [&](QWidget*, bool) { return QStringList{QString::fromStdString(text.string())}; });
            UserClick(Child<QAbstractButton>(dialog, "chooseFiles"));
            UserClick(Child<QAbstractButton>(dialog, "import"));
        });
    ASSERT_FALSE(prompt_.shown.empty());
    // One new security with one bar gives this summary; the list is reloaded to two rows and the
    // frame is enabled again.
    EXPECT_EQ(prompt_.shown.back().text,
              "Securities created: 1, updated: 0.\nBars added: 1, replaced: 0.");
    EXPECT_EQ(frame.List().Model().rowCount(), 2);  // reloaded
    EXPECT_TRUE(frame.isEnabled());                 // the progress window has gone
}

TEST_F(MainWindowTest, ACommandsDialogOpensOverAnEmptyStatusBar) {
    // The prompt a command shows while pointed at describes the command, not
    // the dialog it opens: it goes when the dialog comes, whichever way the
    // command was reached.
    CMainFrame& frame = StartIn({{"IBM", "INTL BUSINESS MACH", 3}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    SelectRows({0});
    frame.UpdateCommandStates();
    QAction* properties = frame.Command(kCmdProperties);
    ASSERT_FALSE(properties->statusTip().isEmpty());
    QWindow* window = frame.windowHandle();
    QMenu* file = frame.menuBar()->actions().front()->menu();
    ASSERT_EQ(file->title(), QStringLiteral("&File"));
    QWidget* button = frame.ToolBar().widgetForAction(properties);
    const QPoint onButton = button->mapTo(&frame, button->rect().center());
    const QPoint onItem = file->actionGeometry(properties).center();
    const QPoint onFile = frame.menuBar()->mapTo(
        &frame, frame.menuBar()->actionGeometry(file->menuAction()).center());

    // Each way first points at Properties, which should show its status tip, then chooses it,
    // which opens the properties dialog.
    struct Way {
        const char* name;
        std::function<void()> point;  // shows the command's prompt
        std::function<void()> choose;
    };
    const Way ways[] = {
        {"toolbar button", [&] { QTest::mouseMove(window, onButton); },
         [&] { QTest::mouseClick(window, Qt::LeftButton, {}, onButton); }},
        {"menu and mouse",
         [&] {
             QTest::mouseClick(window, Qt::LeftButton, {}, onFile);
             ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
             QTest::mouseMove(file->windowHandle(), onItem);
         },
         [&] { QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {}, onItem); }},
        {"menu and keys",
         [&] {
             QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
             ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
             while (file->activeAction() != properties)
                 QTest::keyClick(file->windowHandle(), Qt::Key_Down);
         },
         [&] { QTest::keyClick(file->windowHandle(), Qt::Key_Return); }},
        // A menu of the desktop (a global menu bar, the tray's) sends the
        // prompt and the trigger, and never hides a menu of the window.
        {"desktop menu", [&] { properties->showStatusText(&frame); },
         [&] { properties->trigger(); }},
    };
    // Each pass reactivates the frame, checks that pointing shows the tip, then lets a 20 ms timer
    // watch for a modal dialog while the command is chosen.
    for (const Way& way : ways) {
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        way.point();
        EXPECT_EQ(frame.statusBar()->currentMessage(), properties->statusTip()) << way.name;
        QString shownWithDialog = QStringLiteral("(no dialog)");
        // Once a modal widget is active the timer stops, records the status bar's message and
        // closes the dialog, which lets choose return; if no dialog ever appears the text stays
        // "(no dialog)" and the check fails.
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            check.stop();
            shownWithDialog = frame.statusBar()->currentMessage();
            dialog->close();
        });
        check.start(20);
        way.choose();
        // An empty message shows the tip was cleared before the dialog came up.
        EXPECT_EQ(shownWithDialog, QString()) << way.name;
    }
}

TEST_F(MainWindowTest, HelpOpensTheShippedIndexPage) {
    StartIn({});
    Trigger(kCmdContents);
    ASSERT_EQ(opened_.size(), 1u);
    // Help opens a local file that exists on disk, not a web address.
    EXPECT_TRUE(opened_[0].isLocalFile());
    EXPECT_TRUE(fs::exists(opened_[0].toLocalFile().toStdString()));
}

TEST_F(MainWindowTest, TheDownloadSignalFollowsTheSoundSetting) {
    // Codes 0 and kSoundNone play nothing, the beep code plays one fixed beep, and the file code
    // plays the configured sound path.
    const std::pair<int, std::vector<std::string>> cases[] = {{0, {}},
                                                              {kSoundNone, {}},
                                                              {kSoundBeep, {"beep 1000 500"}},
                                                              {kSoundFile, {"file /s/done.wav"}}};
    CorvaneApp& app = Start();
    app.Settings().soundPath = "/s/done.wav";
    for (const auto& [code, expected] : cases) {
        sound_.played.clear();
        app.Settings().downloadSound = code;
        // The recorder is cleared before each case, so each comparison holds only that call's
        // sounds.
        app.PlayDownloadSignal();
        EXPECT_EQ(sound_.played, expected) << code;
    }
}

TEST_F(MainWindowTest, FinishAfterDownloadEndsTheSystemASecondLater) {
    CMainFrame& frame = StartIn({});
    // FinishAfterDownload returns false while afterDownload is 0; once it is set, Ended does not
    // come within 500 ms but does within the next 2 s.
    EXPECT_FALSE(app_->FinishAfterDownload());
    app_->Settings().afterDownload = 1;
    QSignalSpy ended(&frame, &CMainFrame::Ended);
    EXPECT_TRUE(app_->FinishAfterDownload());
    // The end comes without the exit question, and RunExit still saves LastDirectory as set after
    // the end.
    QTest::qWait(500);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(ended.wait(2000));
    EXPECT_TRUE(prompt_.shown.empty());  // no exit question
    app_->Settings().lastDirectory = "/after/";
    EXPECT_EQ(app_->RunExit(), 0);
    EXPECT_EQ(QSettingsStore(settingsFile_).ReadString("CurrentOption", "LastDirectory", ""),
              "/after/");
}

}  // namespace
}  // namespace corvane::test
