/*
 * Drives the main window and its dialogs end to end over a temporary folder, checking the prompts
 * shown, the list rows and the files written. Each test builds a fixture holding a recording
 * prompt, a fixed clock, in-memory settings and an HTTP client, opens a CMainFrame on a data
 * directory, then works the dialogs through their named child widgets. Modal dialogs are reached
 * with a polling timer armed before the call that opens them, because that call blocks until the
 * dialog closes. Download tests start a local gateway process and point every service URL at it
 * before the frame is built. A derived fixture calls the symbol database update directly with a
 * progress that can cancel at a chosen position, and a last test checks the shipped database
 * against the numbering the lists dialog expects.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "analytics/gui/DlgBreadth.h"
#include "app/BatchScan.h"
#include "app/SymbolDatabase.h"
#include "app/gui/CMainFrame.h"
#include "app/gui/DlgBatch.h"
#include "app/gui/DlgList.h"
#include "app/gui/UpdatesDialog.h"
#include "app/gui/UrlOpening.h"
#include "download/ServiceSettings.h"
#include "download/gui/DlgDownloadHistQuotes.h"
#include "download/gui/DlgReport.h"
#include "export/gui/DlgConvert.h"
#include "platform/CurlHttpClient.h"
#include "platform/InMemorySettingsStore.h"
#include "platform/qt/QtEventPump.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/ProgressClicks.h"
#include "support/gui/QtTestApplication.h"
#include "ui/gui/DlgNewFolder.h"
#include "ui/gui/DlgNewSecurity.h"
#include "ui/gui/DlgProperties.h"
#include "ui/gui/DlgRename.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// A database with every list the dialog needs: entry lines name it after
// its section ("Industry 18 Co", symbol "I18").
std::string SmallDatabase() {
    // The header names two markets and nine sectors; the Lines= header is prepended last, once the
    // body's line count is known.
    std::string body =
        "MarketsNumber=2\r\nMarket1=New York\r\nMarket2=Milan\r\nSectorsNumber=9\r\n";
    // kSectorFirstIndustry gives each sector's first industry, so sector s spans from entry s-1 up
    // to, but not including, entry s; this first pass only writes the sector names.
    for (int sector = 1; sector <= kSectorCount; ++sector) {
        const int first = kSectorFirstIndustry[sector - 1];
        // The lists checks below expect sector 2 to hold only Industry 18, so for that sector
        // first is 18 and count is 1.
        const int count = kSectorFirstIndustry[sector] - first;
        body += "Sector" + std::to_string(sector) + "=Sector " + std::to_string(sector) + "\r\n";
        (void)count;
    }
    for (int sector = 1; sector <= kSectorCount; ++sector) {
        const int first = kSectorFirstIndustry[sector - 1];
        const int count = kSectorFirstIndustry[sector] - first;
        // Each sector section states its industry count and names them "Industry N", with the same
        // global numbering the per-industry entry sections use further down.
        body += "[Sector" + std::to_string(sector) +
                "]\r\nIndustryNumber=" + std::to_string(count) + "\r\n";
        for (int j = first; j < first + count; ++j)
            body += "Industry" + std::to_string(j) + "=Industry " + std::to_string(j) + "\r\n";
    }
    // Six US index groups, then the one world group numbered 7: world numbering continues after
    // the US groups, which is why the lists checks expect "Index 7" under world indices.
    body += "[US-Indices]\r\nIndexNumber=6\r\n";
    for (int j = 1; j <= 6; ++j)
        body += "Index" + std::to_string(j) + "=US group " + std::to_string(j) + "\r\n";
    body += "[World-Indices]\r\nIndexNumber=1\r\nIndex7=Europe\r\n";
    // ETFs follow the same scheme: US groups 1 to 3, then the world group as ETF4.
    body += "[US-ETF]\r\nETFNumber=3\r\nETF1=Broad\r\nETF2=Sector\r\nETF3=Bond\r\n";
    body += "[World-ETF]\r\nETFNumber=1\r\nETF4=Asia\r\n";
    // Market1 holds four entries, the set the name and symbol searches filter; every entry section
    // ends with a blank line.
    body +=
        "[Market1]\r\nMicrosoft Corporation,MSFT,NASDAQ\r\nAdams Golf,ADGF,NASDAQ\r\n"
        "MSC Industrial Direct,MSM,NYSE\r\nIntl Business Machines,IBM,NYSE\r\n\r\n";
    // Market2 holds one entry and FOREX one, so choosing Milan gives a single row.
    body += "[Market2]\r\nEni,ENI.MI,MIL\r\n\r\n[FOREX]\r\nEuro / US Dollar,$EURUSD,FX\r\n\r\n";
    // One entry per industry section, for all 215 industry numbers whatever the table's ranges,
    // named "Industry N Co" with symbol "IN"; index and ETF groups get symbols ^XN and FN.
    for (int j = 1; j <= 215; ++j)
        body += "[Industry" + std::to_string(j) + "]\r\nIndustry " + std::to_string(j) + " Co,I" +
                std::to_string(j) + ",X\r\n\r\n";
    for (int j = 1; j <= 7; ++j)
        body += "[Index" + std::to_string(j) + "]\r\nIndex " + std::to_string(j) + ",^X" +
                std::to_string(j) + ",X\r\n\r\n";
    for (int j = 1; j <= 4; ++j)
        body += "[ETF" + std::to_string(j) + "]\r\nFund " + std::to_string(j) + ",F" +
                std::to_string(j) + ",X\r\n\r\n";
    // Counts every newline in the body, blank lines included. For that reason Lines= equals the
    // number of lines after the header pair, the same rule the shipped-database check states as
    // lines.size() - 2.
    std::size_t lines = 0;
    for (char c : body) lines += c == '\n';
    // All line ends are CRLF, and the whole text is written in binary mode so they reach the file
    // unchanged.
    return "[SymbolDatabaseEx2] test\r\nLines=" + std::to_string(lines) + "\r\n" + body;
}

// Missing parent folders are created first, so tests can write straight into nested paths such as
// user/ or share/; binary mode keeps CRLF endings byte for byte.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file in binary mode so comparisons see the exact bytes; a file that cannot be
// opened yields an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The explorer of a main window over a temp folder, for driving the dialogs
// a new user meets.
class DownloadFlowTest : public ::testing::Test {
protected:
    // The "quotes" data folder exists before any frame is opened, which is why the new-folder
    // check expects it among the siblings of the folder it adds.
    DownloadFlowTest() {
        data_ = dir_ / "quotes";
        fs::create_directories(data_);
    }
    // The frame is destroyed before the doc, settings and services it was built on, which are
    // destroyed after this body. The working directory is then restored, because opening folders
    // changes it; the error_code overload keeps a failure from throwing out of the destructor.
    ~DownloadFlowTest() override {
        frame_.reset();
        std::error_code error;
        fs::current_path(startDirectory_, error);
    }
    // Builds a new main window and replaces any earlier one, so a test can call it once per loop
    // pass, as the overwrite and progress checks do. finishAfterDownload returns false unless a
    // test supplies its own.
    CMainFrame& Frame(
        const fs::path& startup, std::function<bool()> finishAfterDownload = [] { return false; }) {
        // URLs the frame opens are recorded in opened_, and the callback that bumps signals_ is
        // what the download checks count: once per finished download, plus once at a batch scan's
        // end.
        frame_ = std::make_unique<CMainFrame>(
            doc_, settings_,
            FrameServices{[this](const QUrl& url) { opened_.push_back(url); },
                          store_,
                          http_,
                          pump_,
                          services_,
                          services_.history,
                          fs::path(CORVANE_SHARE_DIR) / "help",
                          dir_ / "user" / "report.txt",
                          dir_ / "user",
                          fs::path(CORVANE_SHARE_DIR),
                          [this] { ++signals_; },
                          std::move(finishAfterDownload),
                          [] { return true; },
                          [](const std::string&) {},
                          {}});
        // The startup folder is passed with a trailing slash, the same form FolderPath and
        // FindItem use for tree items.
        frame_->Create(MountedVolumes(), startup.string() + "/");
        frame_->show();
        return *frame_;
    }
    // Column 0 of the list model in model order, so checks can compare both membership and row
    // order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> symbols;
        for (int row = 0; row < frame_->List().Model().rowCount(); ++row)
            symbols.push_back(frame_->List().Model().Cell(row, 0));
        return symbols;
    }
    // Adds to the selection rather than replacing it, so successive calls build a multi-row
    // selection, as the download checks do for rows 0 to 2.
    void SelectRow(int row) {
        CRightListView& list = frame_->List();
        list.DetailsView().selectionModel()->select(
            list.Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs `check` on the next modal dialog of that type once it shows.
    template <typename Dialog>
    static void WhenModal(std::function<void(Dialog&)> check) {
        // The timer is created without a parent and fires every 20 ms. The call that opens the
        // dialog blocks in a nested event loop, and that loop keeps the timer firing. Ticks that
        // find no active modal widget of type Dialog return early, so the watch can be armed long
        // before its dialog, even while another modal is up. A watch whose dialog never shows
        // keeps polling.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check)] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before check runs, so a check that opens a nested modal is not entered again
            // by the same timer; deleteLater frees the timer once control is back in the event
            // loop.
            timer->stop();
            timer->deleteLater();
            check(*dialog);
        });
        timer->start(20);
    }
    // Runs `check` on the modal dialog that `open` shows.
    template <typename Dialog>
    void WithModal(const std::function<void()>& open, std::function<void(Dialog&)> check) {
        // seen and check are captured by reference, so open must show the dialog modally and
        // return only after it has closed, while this frame still exists.
        bool seen = false;
        WhenModal<Dialog>([&](Dialog& dialog) {
            seen = true;
            check(dialog);
        });
        open();
        // Fails when open returned without the dialog ever becoming the active modal widget.
        EXPECT_TRUE(seen);
    }

    // Declared first so the application exists before any widget member is built; members are
    // initialised in declaration order.
    QApplication& application_ = TestApplication();
    // Taken before anything changes the working directory, for the destructor to restore.
    fs::path startDirectory_ = fs::current_path();
    TempDir dir_;
    fs::path data_;
    RecordingPrompt prompt_;
    // The download dialog defaults and the report title are derived from this date: end 8 Nov
    // 2013, start two years earlier.
    FixedClock clock_{LocalDateTime{2013, 11, 8, 12, 0, 0, 5}};
    // The document shares the fixture's prompt and clock, so its messages land in prompt_ and its
    // dates follow clock_.
    CCorvaneDoc doc_{prompt_, clock_};
    AppSettings settings_;
    InMemorySettingsStore store_;
    CurlHttpClient http_;
    QtEventPump pump_;
    // Tests that use a gateway assign this before calling Frame.
    ServiceUrls services_;
    std::vector<QUrl> opened_;
    int signals_ = 0;
    // Declared last, so even without the explicit reset it would be destroyed before the members
    // it uses.
    std::unique_ptr<CMainFrame> frame_;
};

// The new folder is shown among its siblings, even where they were not
// listed yet, and becomes current with the window's title.
TEST_F(DownloadFlowTest, AddNewFolderCreatesSelectsAndEntersIt) {
    // bonds and futures exist on disk before the frame opens, so the sibling check also covers
    // folders the tree was never told about.
    fs::create_directories(dir_ / "bonds");
    fs::create_directories(dir_ / "futures");
    CMainFrame& frame = Frame(dir_.Path());
    DlgNewFolder dialog(prompt_, frame.Tree(), frame.List());
    // Each bad name is refused with a prompt and the dialog stays open: the empty name asks for a
    // name, while the separator and the parent reference both report that no folder was created.
    for (const char* bad : {"", "a/b", ".."}) {
        Child<QLineEdit>(dialog, "folderName").setText(QString::fromLatin1(bad));
        Child<QPushButton>(dialog, "addButton").click();
    }
    EXPECT_EQ(prompt_.Texts(),
              (std::vector<std::string>{"Enter a new folder name.", "Folder was not created.",
                                        "Folder was not created."}));
    Child<QLineEdit>(dialog, "folderName").setText(QStringLiteral("stocks"));
    Child<QPushButton>(dialog, "addButton").click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(dir_ / "stocks"));
    // Adding the folder also makes it the working directory and the tree's current item.
    EXPECT_EQ(fs::current_path(), dir_ / "stocks");
    EXPECT_EQ(CLeftTreeView::FolderPath(frame.Tree().currentItem()),
              (dir_ / "stocks").string() + "/");
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Corvane [stocks]"));
    QTreeWidgetItem* parent = frame.Tree().currentItem()->parent();
    QStringList siblings;
    for (int i = 0; i < parent->childCount(); ++i) siblings << parent->child(i)->text(0);
    EXPECT_EQ(siblings, (QStringList{QStringLiteral("bonds"), QStringLiteral("futures"),
                                     QStringLiteral("quotes"), QStringLiteral("stocks")}));
}

TEST_F(DownloadFlowTest, NewFolderIsOfferedWhileTheTreeHasTheFocusWhicheverWayTheMenuOpens) {
    CMainFrame& frame = Frame(dir_.Path());
    // The window has to be active for the menu click and the Alt+F key press to reach it.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto& newButton = Child<QToolButton>(frame, "newButton");
    // Three ways to open a popup: a click on the menu bar's first action, Alt+F typed into the
    // tree, and a click on the drop-down arrow of the New tool button.
    const std::function<void()> openings[] = {
        [&] {  // the File menu, clicked
            QMenuBar* bar = frame.menuBar();
            const QPoint at = bar->actionGeometry(bar->actions()[0]).center();
            // The click goes to the window handle at the action's centre mapped into window
            // coordinates, so it passes through the menu bar's own event handling.
            QTest::mouseClick(bar->window()->windowHandle(), Qt::LeftButton, {},
                              bar->mapTo(bar->window(), at));
        },
        [&] { QTest::keyClick(&frame.Tree(), Qt::Key_F, Qt::AltModifier); },
        [&] {  // the drop-down arrow of the toolbar's New
            // Three pixels in from the button's right edge, at mid height.
            const QPoint arrow(newButton.width() - 3, newButton.height() / 2);
            QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {},
                              newButton.mapTo(&frame, arrow));
        }};
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        frame.Tree().setFocus();
        ASSERT_TRUE(frame.Tree().hasFocus());
        // Armed before the opening because an open popup may run its own loop. After 100 ms it
        // expects the popup up and New Folder enabled while the tree keeps focus, then it closes
        // the popup so the opening call returns.
        QTimer::singleShot(100, [&, i] {
            EXPECT_NE(QApplication::activePopupWidget(), nullptr) << i;
            EXPECT_TRUE(frame.Command(kCmdNewFolder)->isEnabled()) << i;
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        openings[i]();
        // Waits past the single shot so each popup is gone before the next opening.
        QTest::qWait(200);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << i;
    }
    // With the list focused, New Folder is not offered.
    frame.List().DetailsView().setFocus();
    // States are refreshed explicitly after the focus change, before the command is read.
    frame.UpdateCommandStates();
    EXPECT_FALSE(frame.Command(kCmdNewFolder)->isEnabled());
}

TEST_F(DownloadFlowTest, AFolderReachedWithTheKeysOpensOnceTheyRest) {
    const fs::path pair = dir_ / "pair";
    // Two sibling data directories with one security each, so the list's contents tell which
    // folder is open.
    MakeDataDir(pair / "a", {{"IBM", "IBM", 1}});
    MakeDataDir(pair / "b", {{"MSFT", "MSFT", 1}});
    CMainFrame& frame = Frame(pair / "a");
    frame.Tree().setFocus();
    QTreeWidgetItem* a = frame.Tree().FindItem((pair / "a").string() + "/");
    QTreeWidgetItem* b = frame.Tree().FindItem((pair / "b").string() + "/");
    ASSERT_TRUE(a && b);
    // The tree's own order decides whether b sits above or below a, so the arrow key is chosen
    // from their positions rather than assumed.
    const bool below = a->parent()->indexOfChild(b) > a->parent()->indexOfChild(a);
    QTest::keyClick(&frame.Tree(), below ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(frame.Tree().currentItem(), b);
    EXPECT_EQ(Rows(), std::vector<std::string>{"IBM"});  // the keys may move on
    // Once the delay and a margin have passed, b is opened: both the working directory and the
    // rows change.
    QTest::qWait(CLeftTreeView::kKeyboardSelectionDelayMs + 300);
    EXPECT_EQ(fs::current_path(), pair / "b");
    EXPECT_EQ(Rows(), std::vector<std::string>{"MSFT"});
}

TEST_F(DownloadFlowTest, AFolderMadeByAddingASecurityAppearsInTheTreeAtOnce) {
    MakeDataDir(data_, {{"IBM", "IBM", 1}});
    CMainFrame& frame = Frame(data_);
    // Neither "new" nor "deeper" exists yet, so adding the security creates both levels.
    const fs::path made = data_ / "new" / "deeper";
    WithModal<DlgNewSecurity>(
        [&] { frame.OnNewSecurity(); },
        [&](DlgNewSecurity& dialog) {
            Child<QLineEdit>(dialog, "securitySymbols").setText(QStringLiteral("MSFT"));
            Child<QLineEdit>(dialog, "outputDirectory")
                .setText(QString::fromStdString(made.string()));
            Child<QPushButton>(dialog, "addButton").click();
        });
    EXPECT_EQ(ReadSymbols(made), std::vector<std::string>{"MSFT"});
    QTreeWidgetItem* item = frame.Tree().FindItem(made.string() + "/");
    ASSERT_NE(item, nullptr);
    // The intermediate "new" folder also appears, as the parent of the made item.
    EXPECT_EQ(item->parent(), frame.Tree().FindItem((data_ / "new").string() + "/"));
    // It has become a data directory: the next start opens it.
    EXPECT_EQ(settings_.lastDirectory, made.string() + "/");
}

TEST_F(DownloadFlowTest, APageWithoutAProgramToOpenItIsNamedToTheUser) {
    // Two openers fail and one succeeds; named is the text the failure message must contain.
    const struct {
        QUrl url;
        bool opens;
        const char* named;  // in the message; empty: no message
    } cases[] = {
        {QUrl(QStringLiteral("http://quotes.example/q/ks?s=IBM")), false,
         "http://quotes.example/q/ks?s=IBM"},
        {QUrl::fromLocalFile(QStringLiteral("/opt/corvane/help/breadth.htm")), false,
         "/opt/corvane/help/breadth.htm"},
        {QUrl(QStringLiteral("http://quotes.example/")), true, ""},
    };
    for (const auto& c : cases) {
        prompt_.shown.clear();
        std::vector<QUrl> asked;
        // The wrapper is built and called at once with the URL. The inner opener must be asked
        // exactly once with that same URL; a failed opening shows one message naming the page, and
        // a success shows none.
        OpenerTellingFailures(prompt_, [&](const QUrl& url) {
            asked.push_back(url);
            return c.opens;
        })(c.url);
        EXPECT_EQ(asked, std::vector<QUrl>{c.url});
        if (c.opens) {
            EXPECT_TRUE(prompt_.shown.empty());
            continue;
        }
        ASSERT_EQ(prompt_.shown.size(), 1u);
        EXPECT_NE(prompt_.shown[0].text.find(c.named), std::string::npos) << prompt_.shown[0].text;
    }
}

TEST_F(DownloadFlowTest, AddNewSecurityTakesTypedSymbolsInAnyCase) {
    CMainFrame& frame = Frame(data_);
    DlgNewSecurity dialog(doc_, settings_, store_, frame.List(), nullptr);
    // The two spaces act as one separator, and both typed symbols are stored upper-cased.
    Child<QLineEdit>(dialog, "securitySymbols").setText(QStringLiteral("ibm  msft"));
    Child<QPushButton>(dialog, "addButton").click();
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"IBM", "MSFT"}));
    // Entries come back in file order, so the second record is MSFT, stored with periodicity 'D'.
    const std::vector<SecurityRecord> entries = ReadEntries(data_);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "MSFT");
    EXPECT_EQ(entries[1].periodicity, 'D');
}

TEST_F(DownloadFlowTest, AnExistingSymbolAsksWhetherToOverwrite) {
    struct Case {
        PromptAnswer answer;
        std::vector<std::string> rows;
        bool closed;
    };
    // Yes removes IBM and adds it again empty at the end, before AAPL. No keeps IBM with its bars
    // and adds only AAPL. Cancel stops before AAPL and leaves the dialog open.
    const Case cases[] = {{PromptAnswer::Yes, {"MSFT", "IBM", "AAPL"}, true},
                          {PromptAnswer::No, {"IBM", "MSFT", "AAPL"}, true},
                          {PromptAnswer::Cancel, {"IBM", "MSFT"}, false}};
    for (const Case& c : cases) {
        // Each case starts from a fresh directory, with IBM holding 3 bars and MSFT 1, and a new
        // frame.
        fs::remove_all(data_);
        MakeDataDir(data_, {{"IBM", "IBM", 3}, {"MSFT", "MSFT", 1}});
        CMainFrame& frame = Frame(data_);
        prompt_.shown.clear();
        prompt_.answers = {c.answer};
        DlgNewSecurity dialog(doc_, settings_, store_, frame.List(), nullptr);
        Child<QLineEdit>(dialog, "securitySymbols").setText(QStringLiteral("IBM AAPL"));
        Child<QPushButton>(dialog, "addButton").click();
        EXPECT_EQ(
            prompt_.Texts(),
            std::vector<std::string>{"Security IBM already exists. Do you want to overwrite it?"});
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closed);
        // Only overwriting empties IBM; answering No or Cancel keeps its three bars.
        EXPECT_EQ(ReadBars(data_, "IBM").size(), c.answer == PromptAnswer::Yes ? 0u : 3u);
    }
    // With onOverwrite at 0 nothing is asked, and MSFT is replaced silently and lands at the end.
    // frame_ is used because the loop's frame reference is out of scope here.
    settings_.onOverwrite = 0;
    prompt_.shown.clear();
    DlgNewSecurity silent(doc_, settings_, store_, frame_->List(), nullptr);
    Child<QLineEdit>(silent, "securitySymbols").setText(QStringLiteral("MSFT"));
    Child<QPushButton>(silent, "addButton").click();
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(Rows().back(), "MSFT");
}

TEST_F(DownloadFlowTest, OnlyASymbolListOfMoreThan200CharactersShowsTheProgressWindow) {
    // Symbols "S1 S2 ..." up to the wanted length; the window leaves its
    // position in the settings when it closes.
    auto symbolsOf = [](std::size_t length) {
        // Grows "S1 S2 ..." until fewer than 9 characters would remain, then pads with a space and
        // a run of Z to exactly length. For 200 the loop stops once the text reaches 192
        // characters or more, and the Z run fills the rest.
        std::string text = "S1";
        for (int i = 2; text.size() + 8 < length; ++i) text += " S" + std::to_string(i);
        return text + " " + std::string(length - text.size() - 1, 'Z');
    };
    // One length at the threshold and one just over it.
    for (const std::size_t length : {std::size_t{200}, std::size_t{201}}) {
        fs::remove_all(data_);
        fs::create_directories(data_);
        // -1 stands for "not written", so a changed X afterwards shows that the progress window
        // was shown and then closed.
        store_.WriteInt("Settings", "X", -1);
        CMainFrame& frame = Frame(data_);
        DlgNewSecurity dialog(doc_, settings_, store_, frame.List(), nullptr);
        Child<QLineEdit>(dialog, "securitySymbols")
            .setText(QString::fromStdString(symbolsOf(length)));
        Child<QPushButton>(dialog, "addButton").click();
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{}) << length;
        EXPECT_EQ(store_.ReadInt("Settings", "X", -1) != -1, length > 200) << length;
        EXPECT_TRUE(frame.isEnabled());
        EXPECT_EQ(ReadSymbols(data_).size(),
                  static_cast<std::size_t>(frame.List().Model().rowCount()));
        // Both lengths add over 40 symbols, and the list shows exactly what the directory holds.
        EXPECT_GT(frame.List().Model().rowCount(), 40);
    }
}

TEST_F(DownloadFlowTest, AddingManySecuritiesStopsAtAMouseClickOnCancel) {
    std::string symbols;
    // 400 symbols S1000 to S1399, each six characters with its space, about 2400 characters, far
    // over the progress threshold.
    for (int i = 0; i < 400; ++i) symbols += " S" + std::to_string(1000 + i);
    CMainFrame& frame = Frame(data_);
    WithModal<DlgNewSecurity>(
        [&] { frame.OnNewSecurity(); },
        [&](DlgNewSecurity& dialog) {
            Child<QLineEdit>(dialog, "securitySymbols").setText(QString::fromLatin1(symbols));
            // Armed before the click, which blocks while adding; it cancels the progress window
            // with the mouse once the window appears.
            CancelProgressByMouseOnceShown();
            Child<QPushButton>(dialog, "addButton").click();
        });
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Update is cancelled"});
    // Some symbols were added before the cancel took effect, but not all 400.
    EXPECT_LT(ReadSymbols(data_).size(), 400u);
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(DownloadFlowTest, SymbolsAndNamesTooLongForTheStoreAreRefusedBeforeAnythingIsAdded) {
    CMainFrame& frame = Frame(data_);
    DlgNewSecurity dialog(doc_, settings_, store_, frame.List(), nullptr);
    // ABCDEFGHIJKLMNO has 15 characters, one over the limit the message names. IBM is valid, yet
    // nothing is added, because every symbol is checked before any is written.
    Child<QLineEdit>(dialog, "securitySymbols").setText(QStringLiteral("IBM ABCDEFGHIJKLMNO"));
    Child<QPushButton>(dialog, "addButton").click();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("ABCDEFGHIJKLMNO is longer than 14"), std::string::npos);
    EXPECT_TRUE(ReadSymbols(data_).empty());

    // A name longer than its field is cut only when the user agrees.
    Child<QLineEdit>(dialog, "securitySymbols").setText(QStringLiteral("IBM"));
    // Names are comma-terminated and in symbol order, the same shape the lists dialog's
    // PickedNames produces.
    dialog.SetNames("International Business Machines,");
    // Only the first question gets No; the second click relies on the next answer being Yes.
    prompt_.answers = {PromptAnswer::No};
    Child<QPushButton>(dialog, "addButton").click();
    ASSERT_EQ(prompt_.shown.size(), 2u);
    EXPECT_NE(prompt_.shown[1].text.find("longer than 16 characters and would be stored as "
                                         "INTERNATIONAL BU."),
              std::string::npos);
    EXPECT_TRUE(ReadSymbols(data_).empty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Child<QPushButton>(dialog, "addButton").click();  // answered Yes
    ASSERT_EQ(ReadEntries(data_).size(), 1u);
    // Cut to 16 characters and upper-cased.
    EXPECT_EQ(ReadEntries(data_)[0].name, "INTERNATIONAL BU");
}

TEST_F(DownloadFlowTest, ListsOfferTheDatabaseAndCustomizedLists) {
    const fs::path database = dir_ / "user" / kSymbolDatabaseName;
    WriteFile(database, SmallDatabase());
    WriteFile(dir_ / "user" / "mylist.sym", "IBM\r\nMicrosoft,MSFT\r\n");
    // A .sym file holds one entry per line, either a bare symbol or name,symbol, as the rows for
    // mylist show.
    DlgList lists(prompt_, database, FindCustomLists({dir_ / "user"}), nullptr);
    auto rows = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < lists.Entries().topLevelItemCount(); ++i)
            texts.push_back((lists.Entries().topLevelItem(i)->text(0) + u'|' +
                             lists.Entries().topLevelItem(i)->text(1))
                                .toStdString());
        return texts;
    };
    // Twenty type entries, with sectors indented and sector 2 at index 4. The last, index 19, is
    // the customised list.
    EXPECT_EQ(lists.TypeList().count(), 20);
    EXPECT_EQ(lists.TypeList().itemText(4), QStringLiteral("  Sector 2"));
    // Group 1 is the second market; the initial view shows the first market's four entries.
    EXPECT_EQ(lists.GroupList().itemText(1), QStringLiteral("Milan"));
    EXPECT_EQ(rows().size(), 4u);

    lists.Search().setText(QStringLiteral("m"));  // a prefix of the name, whatever its case
    EXPECT_EQ(rows(), (std::vector<std::string>{"Microsoft Corporation|MSFT",
                                                "MSC Industrial Direct|MSM"}));
    // Surrounding spaces are ignored: "ms" begins only the MSC name, since Microsoft starts with
    // "Mi".
    lists.Search().setText(QStringLiteral(" ms "));
    EXPECT_EQ(rows(), std::vector<std::string>{"MSC Industrial Direct|MSM"});
    // In mode 1 the same text is matched against symbols, and both MSFT and MSM hold "ms".
    lists.SetSearchMode(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Microsoft Corporation|MSFT",
                                                "MSC Industrial Direct|MSM"}));
    lists.SortByColumn(1);  // the sort column again: descending
    EXPECT_EQ(rows(), (std::vector<std::string>{"MSC Industrial Direct|MSM",
                                                "Microsoft Corporation|MSFT"}));
    lists.Search().clear();

    lists.TypeList().setCurrentIndex(2);  // "Sectors:"
    EXPECT_TRUE(rows().empty());
    lists.TypeList().setCurrentIndex(4);  // sector 2, "All": its one industry
    EXPECT_EQ(rows(), std::vector<std::string>{"Industry 18 Co|I18"});
    lists.TypeList().setCurrentIndex(3);  // sector 1, "All": industries 1 to 17
    EXPECT_EQ(rows().size(), 17u);
    // Under sector 1, group 17 picks Industry 17, with group 0 being "All".
    lists.GroupList().setCurrentIndex(17);
    EXPECT_EQ(rows(), std::vector<std::string>{"Industry 17 Co|I17"});
    lists.TypeList().setCurrentIndex(14);  // world indices start at group 7
    EXPECT_EQ(rows(), std::vector<std::string>{"Index 7|^X7"});
    lists.TypeList().setCurrentIndex(19);
    EXPECT_EQ(rows(), (std::vector<std::string>{"IBM|IBM", "Microsoft|MSFT"}));

    // With every row picked, OnOk joins the symbols, each followed by a space, and the names, each
    // followed by a comma.
    lists.Entries().selectAll();
    lists.OnOk();
    EXPECT_EQ(lists.PickedSymbols(), "IBM MSFT ");
    EXPECT_EQ(lists.PickedNames(), "IBM,Microsoft,");
    EXPECT_TRUE(prompt_.shown.empty());
    lists.Entries().clearSelection();
    // OnOk with nothing selected prompts and leaves the picks empty.
    lists.OnOk();
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"No selection has been made."});
    EXPECT_TRUE(lists.PickedSymbols().empty());
}

TEST_F(DownloadFlowTest, AMissingDatabaseStillOpensTheCustomizedLists) {
    WriteFile(dir_ / "user" / "mylist.sym", "IBM\r\n");
    // The database path does not exist: one "cannot be read" message, yet the customised list at
    // index 19 still fills.
    DlgList lists(prompt_, dir_ / "nowhere.dta", FindCustomLists({dir_ / "user"}), nullptr);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("cannot be read"), std::string::npos);
    lists.TypeList().setCurrentIndex(19);
    EXPECT_EQ(lists.Entries().topLevelItemCount(), 1);
}

TEST_F(DownloadFlowTest, PickedListEntriesBecomeTheNewSecurities) {
    CMainFrame& frame = Frame(data_);
    // The last argument stands in for the lists dialog: it fills the symbols and names and returns
    // true, as a completed pick would.
    DlgNewSecurity dialog(doc_, settings_, store_, frame.List(),
                          [](std::string& symbols, std::string& names) {
                              symbols = "IBM MSFT ";
                              names = "Intl Business,Microsoft,";
                              return true;
                          });
    Child<QPushButton>(dialog, "listsButton").click();
    EXPECT_EQ(Child<QLineEdit>(dialog, "securitySymbols").text(), QStringLiteral("IBM MSFT "));
    Child<QPushButton>(dialog, "addButton").click();
    const std::vector<SecurityRecord> entries = ReadEntries(data_);
    ASSERT_EQ(entries.size(), 2u);
    // The picked name is stored upper-cased.
    EXPECT_EQ(entries[0].name, "INTL BUSINESS");
}

TEST_F(DownloadFlowTest, DownloadFillsTheStoreAndTheReportListsTheLastSecurityFirst) {
    // The gateway serves demo data up to the fixture clock's date.
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    ASSERT_TRUE(gateway.Running());
    services_ = AllServicesAt(gateway.BaseUrl());
    // Each entry starts with no bars; the report later marks NOSUCH as invalid.
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 0}, {"NOSUCH", "NOSUCH", 0}, {"AAPL", "APPLE", 0}});
    CMainFrame& frame = Frame(data_);
    SelectRow(0);
    SelectRow(1);
    SelectRow(2);
    settings_.downloadSound = kSoundBeep;

    WithModal<DlgDownloadHistQuotes>(
        [&] { frame.OnDownload(); },
        [&](DlgDownloadHistQuotes& dialog) {
            // Selected symbols are each preceded by a space, and the range ends on the clock's
            // date and starts two years earlier.
            EXPECT_EQ(Child<QLineEdit>(dialog, "downloadSymbols").text(),
                      QStringLiteral(" MSFT NOSUCH AAPL"));
            EXPECT_EQ(Child<QDateEdit>(dialog, "endDate").date(), QDate(2013, 11, 8));
            EXPECT_EQ(Child<QDateEdit>(dialog, "startDate").date(), QDate(2011, 11, 8));
            EXPECT_TRUE(Child<QRadioButton>(dialog, "daily").isChecked());
            EXPECT_FALSE(Child<QCheckBox>(dialog, "overwriteAll").isChecked());
            // Armed inside this check because the report opens modally from the getQuotes click,
            // which blocks.
            WhenModal<DlgReport>([&](DlgReport& shown) {
                DlgReport* report = &shown;
                QTreeWidget& rows = report->Rows();
                // The report lists the last security first: AAPL, then NOSUCH, then MSFT.
                ASSERT_EQ(rows.topLevelItemCount(), 3);
                EXPECT_EQ(rows.topLevelItem(0)->text(1), QStringLiteral("AAPL"));
                EXPECT_EQ(rows.topLevelItem(0)->text(2), QStringLiteral("Success"));
                EXPECT_EQ(rows.topLevelItem(1)->text(1), QStringLiteral("NOSUCH"));
                // Column 0 counts new bars, 0 for the invalid symbol.
                EXPECT_EQ(rows.topLevelItem(1)->text(0), QStringLiteral("0"));
                EXPECT_EQ(rows.topLevelItem(1)->text(2), QStringLiteral("Invalid symbol"));
                EXPECT_TRUE(report->windowTitle().startsWith(
                    QStringLiteral("Last Download Report - 11/8/2013")));
                // Sorting by symbol twice flips the order: the first call puts AAPL first, the
                // second puts NOSUCH first.
                report->SortByColumn(1);
                EXPECT_EQ(rows.topLevelItem(0)->text(1), QStringLiteral("AAPL"));
                report->SortByColumn(1);
                EXPECT_EQ(rows.topLevelItem(0)->text(1), QStringLiteral("NOSUCH"));
                report->reject();
            });
            Child<QPushButton>(dialog, "getQuotes").click();
        });
    EXPECT_EQ(signals_, 1);
    EXPECT_GT(ReadBars(data_, "MSFT").size(), 400u);
    EXPECT_GT(ReadBars(data_, "AAPL").size(), 400u);
    EXPECT_TRUE(ReadBars(data_, "NOSUCH").empty());
    // Rows keep their order after the reload, and column 4 is now filled.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"MSFT", "NOSUCH", "AAPL"}));  // reloaded
    EXPECT_NE(frame_->List().Model().Cell(0, 4), "");
}

TEST_F(DownloadFlowTest, MarketBreadthDownloadsWhatIsMissingThenCalculates) {
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    ASSERT_TRUE(gateway.Running());
    services_ = AllServicesAt(gateway.BaseUrl());
    // Three bars each; only MSFT and AAPL are selected, so IBM is not examined.
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 3}, {"AAPL", "APPLE", 3}, {"IBM", "IBM", 3}});
    clock_.Set({2013, 11, 7, 12, 0, 0, 4});  // the last day the quote service has
    CMainFrame& frame = Frame(data_);
    SelectRow(0);
    SelectRow(1);
    frame.UpdateCommandStates();
    // Market breadth is enabled once rows are selected.
    ASSERT_TRUE(frame.Command(kCmdMarketBreadth)->isEnabled());

    WithModal<DlgBreadth>(
        [&] { frame.Command(kCmdMarketBreadth)->trigger(); },
        [&](DlgBreadth& dialog) {
            // Both selected symbols are listed as missing data, each preceded by a space.
            EXPECT_EQ(dialog.LastAnalysis().missingList, " MSFT AAPL");
            // The update button opens the download dialog, preset with the missing symbols and two
            // years up to the clock's day.
            WhenModal<DlgDownloadHistQuotes>([&](DlgDownloadHistQuotes& download) {
                EXPECT_EQ(Child<QLineEdit>(download, "downloadSymbols").text(),
                          QStringLiteral(" MSFT AAPL"));
                EXPECT_EQ(Child<QDateEdit>(download, "startDate").date(), QDate(2011, 11, 7));
                EXPECT_EQ(Child<QDateEdit>(download, "endDate").date(), QDate(2013, 11, 7));
                QTest::mouseClick(&Child<QPushButton>(download, "getQuotes"), Qt::LeftButton);
            });
            QTest::mouseClick(&Child<QPushButton>(dialog, "updateButton"), Qt::LeftButton);
            // The download listed the directory again; the same rows are selected.
            EXPECT_EQ(frame.List().SelectedSymbols(), (std::vector<std::string>{"MSFT", "AAPL"}));
            // After the download the same rows are re-selected and nothing is missing any more.
            EXPECT_TRUE(dialog.LastAnalysis().missingList.empty());
            QTest::mouseClick(&Child<QPushButton>(dialog, "calculateButton"), Qt::LeftButton);
            EXPECT_TRUE(dialog.Calculated());
            QTest::mouseClick(&Child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        });
    EXPECT_TRUE(prompt_.shown.empty());
    // The calculation adds the breadth series as new securities after the existing rows.
    EXPECT_GT(ReadBars(data_, "#ADV").size(), 400u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"MSFT", "AAPL", "IBM", "#ADV", "#DECL", "#UNCH",
                                                "#HIGHS", "#LOWS"}));
}

TEST_F(DownloadFlowTest, BatchDownloadFindsTheDirectoriesAndDownloadsTheTickedOnes) {
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    ASSERT_TRUE(gateway.Running());
    services_ = AllServicesAt(gateway.BaseUrl());
    // Three data directories, one nested inside another, so the scan has to descend below a data
    // directory too.
    const fs::path volume = dir_ / "volume";
    MakeDataDir(volume / "us", {{"MSFT", "MICROSOFT", 0}});
    MakeDataDir(volume / "us" / "tech", {{"AAPL", "APPLE", 0}});
    MakeDataDir(volume / "other", {{"MCD", "MCDONALDS", 0}});
    CMainFrame& frame = Frame(data_);
    // The folder the user chose to scan last time, standing for a home folder.
    SaveBatchScanFolder(store_, volume);
    WithModal<DlgBatch>(
        [&] { frame.Command(kCmdBatchDownload)->trigger(); },
        [&](DlgBatch& batch) {
            // All three are found; the test expects the click on "other" to untick it.
            ASSERT_EQ(batch.List().count(), 3);
            QListWidgetItem* other =
                batch.List().findItems(QStringLiteral("other"), Qt::MatchExactly)[0];
            QTest::mouseClick(batch.List().viewport(), Qt::LeftButton, {},
                              batch.List().visualItemRect(other).center());
            WhenModal<DlgDownloadHistQuotes>([&](DlgDownloadHistQuotes& download) {
                // In batch mode the symbol field is disabled, because symbols come from each
                // ticked directory.
                EXPECT_FALSE(Child<QLineEdit>(download, "downloadSymbols").isEnabled());
                // Armed before getQuotes is clicked, since the report opens while that click
                // blocks; it closes the report.
                WhenModal<DlgReport>([](DlgReport& report) { report.reject(); });
                QTest::mouseClick(&Child<QPushButton>(download, "getQuotes"), Qt::LeftButton);
            });
            QTest::mouseClick(&Child<QPushButton>(batch, "okButton"), Qt::LeftButton);
        });
    EXPECT_GT(ReadBars(volume / "us", "MSFT").size(), 400u);
    EXPECT_GT(ReadBars(volume / "us" / "tech", "AAPL").size(), 400u);
    EXPECT_TRUE(ReadBars(volume / "other", "MCD").empty());  // unticked
    EXPECT_EQ(signals_, 2);                                  // the scan's end and the download's

    // The next batch ticks what the user ticked this time.
    WithModal<DlgBatch>(
        [&] { frame.Command(kCmdBatchDownload)->trigger(); },
        [&](DlgBatch& batch) {
            ASSERT_EQ(batch.List().count(), 3);
            QListWidgetItem* other =
                batch.List().findItems(QStringLiteral("other"), Qt::MatchExactly)[0];
            // The second batch restores the ticks left by the first: other unticked, us ticked.
            EXPECT_EQ(other->checkState(), Qt::Unchecked);
            EXPECT_EQ(
                batch.List().findItems(QStringLiteral("us"), Qt::MatchExactly)[0]->checkState(),
                Qt::Checked);
            batch.reject();
        });
}

TEST_F(DownloadFlowTest, TheStartupUpdateCheckRunsOnceItsPeriodHasPassed) {
    // The gateway announces this version, which the dialog shows as 1.08.001.
    GatewayProcess gateway(DemoDataDir(), {"--latest-version", "108001"});
    services_ = AllServicesAt(gateway.BaseUrl());  // the maker's server too
    CMainFrame& frame = Frame(data_);
    settings_.checkVersion = 1;
    settings_.checkPeriodicity = 1;  // weekly
    settings_.lastUpdate = "";       // never: counts from 20070101
    bool shown = false;
    WhenModal<UpdatesDialog>([&](UpdatesDialog& dialog) {
        shown = true;
        EXPECT_EQ(settings_.lastUpdate, "20131108");  // set before the dialog shows
        EXPECT_EQ(dialog.ResultText(), QStringLiteral("Corvane version 1.08.001"));
        dialog.reject();
    });
    frame.RunStartupUpdateCheck();
    EXPECT_TRUE(shown);
    // The same day again: not due; the pending watch would fail on a dialog.
    frame.RunStartupUpdateCheck();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // With the check turned off, even an old last-update date leads to no check and no change.
    settings_.checkVersion = 0;
    settings_.lastUpdate = "20010101";
    frame.RunStartupUpdateCheck();
    EXPECT_EQ(settings_.lastUpdate, "20010101");
}

TEST_F(DownloadFlowTest, ConvertToAsciiFromTheMenuWritesTheSelectedSecurities) {
    // IBM gets three bars, and its expected output starts 3 January 2005 with prices and volume
    // rising by one per day.
    MakeDataDir(data_, {{"IBM", "IBM", 3}, {"MSFT", "MICROSOFT", 2}, {"AAPL", "APPLE", 1}});
    fs::create_directories(dir_ / "out");
    settings_.conversionOptions = ConversionOptions::Defaults();
    CMainFrame& frame = Frame(data_);
    SelectRow(0);
    SelectRow(2);
    frame.UpdateCommandStates();
    WithModal<DlgConvert>([&] { frame.Command(kCmdConvert)->trigger(); },
                          [&](DlgConvert& dialog) {
                              EXPECT_EQ(Child<QLineEdit>(dialog, "securitySymbol").text(),
                                        QStringLiteral(" IBM AAPL"));
                              auto& output = Child<QLineEdit>(dialog, "outputDirectory");
                              output.setText(QString::fromStdString((dir_ / "out").string()));
                              // Return in the output field starts the conversion and closes the
                              // dialog.
                              QTest::keyClick(&output, Qt::Key_Return);
                          });
    EXPECT_EQ(ReadFile(dir_ / "out" / "IBM.txt"),
              "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
              "20050103,10.00,11.00,9.00,10.00,1000.00\n"
              "20050104,11.00,12.00,10.00,11.00,1001.00\n"
              "20050105,12.00,13.00,11.00,12.00,1002.00\n");
    EXPECT_TRUE(fs::exists(dir_ / "out" / "AAPL.txt"));
    // Only the selected rows are written; MSFT was not selected.
    EXPECT_FALSE(fs::exists(dir_ / "out" / "MSFT.txt"));
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(DownloadFlowTest, PresetAndBatchOpeningsDownloadWhatTheCallerGives) {
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    ASSERT_TRUE(gateway.Running());
    services_ = AllServicesAt(gateway.BaseUrl());
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 0}});
    MakeDataDir(dir_ / "other", {{"AAPL", "APPLE", 0}});
    CMainFrame& frame = Frame(data_);
    // The dialogs below are built directly from this context, not opened through the frame.
    DownloadContext context{http_,   prompt_, clock_, pump_, services_, dir_ / "report.txt",
                            nullptr, nullptr};

    DlgDownloadHistQuotes preset(context, "", nullptr, &frame);
    // Symbols and a yyyymmdd range are set directly; weekly bars for January 2013 come to between
    // 4 and 6.
    preset.SetPreset(" MSFT", 20130101, 20130131);
    Child<QRadioButton>(preset, "weekly").setChecked(true);
    Child<QPushButton>(preset, "getQuotes").click();
    EXPECT_TRUE(preset.Ran());
    const std::vector<PriceBar> weeks = ReadBars(data_, "MSFT");
    EXPECT_GE(weeks.size(), 4u);
    EXPECT_LE(weeks.size(), 6u);

    BatchTable batch;
    // One slot is filled: ticked, folder "other" with its path and the symbols to fetch; filled
    // counts the used slots.
    batch.slots[0] = BatchEntry{true, "other", (dir_ / "other").string(), 1, " AAPL"};
    batch.filled = 1;
    DlgDownloadHistQuotes batchDialog(context, " MSFT", &batch, &frame);
    EXPECT_FALSE(Child<QLineEdit>(batchDialog, "downloadSymbols").isEnabled());
    Child<QPushButton>(batchDialog, "getQuotes").click();
    EXPECT_GT(ReadBars(dir_ / "other", "AAPL").size(), 400u);
    EXPECT_EQ(ReadBars(data_, "MSFT").size(), weeks.size());  // the symbols field is not used
}

TEST_F(DownloadFlowTest, AfterDownloadEndsTheSystemInsteadOfShowingTheReport) {
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    services_ = AllServicesAt(gateway.BaseUrl());
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 0}});
    bool ended = false;
    // finishAfterDownload sets ended and returns true; the test expects this to take the place of
    // showing the report.
    CMainFrame& frame = Frame(data_, [&ended] { return ended = true; });
    SelectRow(0);
    bool reportShown = false;
    // If no report ever shows, reportShown stays false and this watch keeps polling.
    WhenModal<DlgReport>([&](DlgReport& report) {
        reportShown = true;
        report.reject();
    });
    WithModal<DlgDownloadHistQuotes>(
        [&] { frame.OnDownload(); },
        [](DlgDownloadHistQuotes& dialog) { Child<QPushButton>(dialog, "getQuotes").click(); });
    // Lets the event loop run, so a report shown late would still be caught.
    QTest::qWait(100);
    EXPECT_TRUE(ended);
    EXPECT_EQ(signals_, 1);
    EXPECT_FALSE(reportShown);
}

TEST_F(DownloadFlowTest, ReportStatusesFollowTheNumbers) {
    // A date line, then symbol,count lines. Rows come out in reverse file order; a negative count
    // shows as 0 with "Invalid symbol", and 0 as "No new data available".
    WriteFile(dir_ / "report.txt", "3/15/2005\nIBM,-1\nMSFT,0\nORCL,25\n");
    DlgReport report(dir_ / "report.txt");
    QTreeWidget& rows = report.Rows();
    ASSERT_EQ(rows.topLevelItemCount(), 3);
    const char* expected[][3] = {{"25", "ORCL", "Success"},
                                 {"0", "MSFT", "No new data available"},
                                 {"0", "IBM", "Invalid symbol"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(rows.topLevelItem(row)->text(column),
                      QString::fromLatin1(expected[row][column]));
    // A missing report file gives an empty list.
    DlgReport missing(dir_ / "none.txt");
    EXPECT_EQ(missing.Rows().topLevelItemCount(), 0);
}

TEST_F(DownloadFlowTest, PropertiesAndChangePropertiesWorkOnTheFirstSelectedRow) {
    MakeDataDir(data_, {{"IBM", "IBM CORP", 3}, {"MSFT", "MICROSOFT", 2}});
    CMainFrame& frame = Frame(data_);
    // Reads IBM from the working directory the frame opened: dates, periodicity and count from its
    // three bars.
    DlgProperties properties(prompt_, "IBM");
    EXPECT_EQ(
        properties.Lines(),
        (QStringList{QStringLiteral("Symbol:\t\tIBM"), QStringLiteral("Name:\t\tIBM CORP"),
                     QStringLiteral("FirstDate:\t01/03/2005"),
                     QStringLiteral("LastDate:\t01/05/2005"), QStringLiteral("Periodicity:\tDaily"),
                     QStringLiteral("Records:\t3"), QStringLiteral("Format:\t\tMetaStock File")}));

    DlgRename rename(doc_, frame.List(), "IBM");
    EXPECT_EQ(Child<QLineEdit>(rename, "renameName").text(), QStringLiteral("IBM CORP"));
    Child<QLineEdit>(rename, "renameName").clear();
    // An empty name is refused with a prompt, and nothing changes.
    rename.OnOk();
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Please, enter security symbol and name."});
    Child<QLineEdit>(rename, "renameName").setText(QStringLiteral("BIG BLUE"));
    Child<QLineEdit>(rename, "renameSymbol").setText(QStringLiteral("msft"));  // taken
    rename.OnOk();
    // The lower-case symbol is upper-cased before the check, so it clashes with MSFT, and the
    // directory is unchanged.
    EXPECT_EQ(prompt_.shown.back().text, "Security already exists: MSFT");
    EXPECT_NE(rename.result(), QDialog::Accepted);
    EXPECT_EQ(ReadSymbols(data_), (std::vector<std::string>{"IBM", "MSFT"}));
    Child<QLineEdit>(rename, "renameSymbol").setText(QStringLiteral("IBMX"));
    Child<QLineEdit>(rename, "renameName").setText(QStringLiteral("BIG BLUE"));
    rename.OnOk();
    EXPECT_EQ(rename.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"MSFT", "IBMX"}));  // the renamed row moves to the end
    EXPECT_EQ(ReadEntries(data_)[0].name, "BIG BLUE");
    // The bars move with the security to its new symbol.
    EXPECT_EQ(ReadBars(data_, "IBMX").size(), 3u);
}

TEST_F(DownloadFlowTest, SymbolsAndNamesAreStoredInLatin1Capitals) {
    // Typed text reaches the files in their single-byte encoding, upper-cased
    // with its accented letters; what that encoding cannot hold is refused
    // before anything is written.
    MakeDataDir(data_, {{"IBM", "IBM CORP", 3}});
    CMainFrame& frame = Frame(data_);
    DlgNewSecurity add(doc_, settings_, store_, frame.List(), nullptr);
    // A plain symbol, one with é, and one of two characters outside Latin-1. The message lists the
    // code points that cannot be stored, and not even "ok" is added.
    Child<QLineEdit>(add, "securitySymbols").setText(QStringLiteral("ok nestl\u00e9 \u65e5\u672c"));
    Child<QPushButton>(add, "addButton").click();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("cannot be stored: U+65E5 U+672C."), std::string::npos);
    EXPECT_EQ(ReadSymbols(data_), std::vector<std::string>{"IBM"});
    Child<QLineEdit>(add, "securitySymbols").setText(QStringLiteral("nestl\u00e9"));
    Child<QPushButton>(add, "addButton").click();
    // É is stored as the Latin-1 byte 0xC9, while the list shows it decoded.
    EXPECT_EQ(ReadSymbols(data_), (std::vector<std::string>{"IBM", "NESTL\xC9"}));
    EXPECT_EQ(frame.List().Model().data(frame.List().Model().index(1, 0), Qt::DisplayRole),
              QStringLiteral("NESTL\u00c9"));

    // The download does not look such a symbol up as "?".
    prompt_.shown.clear();
    // Built from the frame's own download context; the bad symbol is refused before any download
    // runs.
    DlgDownloadHistQuotes download(frame.MakeDownloadContext(), " IBM", nullptr);
    Child<QLineEdit>(download, "downloadSymbols").setText(QStringLiteral("IBM \u65e5\u672c"));
    Child<QPushButton>(download, "getQuotes").click();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("U+65E5"), std::string::npos);
    EXPECT_FALSE(download.Ran());

    prompt_.shown.clear();
    // The name has no Latin-1 form, so the rename is refused and the old name stays.
    DlgRename rename(doc_, frame.List(), "IBM");
    Child<QLineEdit>(rename, "renameSymbol").setText(QStringLiteral("ibm2"));
    Child<QLineEdit>(rename, "renameName").setText(QStringLiteral("\u6771\u4eac"));
    rename.OnOk();
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("Latin-1"), std::string::npos);
    EXPECT_EQ(ReadEntries(data_)[0].name, "IBM CORP");
    Child<QLineEdit>(rename, "renameName").setText(QStringLiteral("Soci\u00e9t\u00e9"));
    rename.OnOk();
    EXPECT_EQ(rename.result(), QDialog::Accepted);
    EXPECT_EQ(ReadSymbols(data_), (std::vector<std::string>{"IBM2", "NESTL\xC9"}));
    // Names keep their case on rename and are stored as Latin-1 bytes.
    EXPECT_EQ(ReadEntries(data_)[0].name, "Soci\xE9t\xE9");
}

// The server side is the gateway, serving the database of a share folder.
class SymbolDatabaseUpdateTest : public DownloadFlowTest {
protected:
    // A progress that reports cancelled once its position reaches cancelAt_; a value of zero or
    // less never cancels. Range and text are ignored.
    class CancelAt : public Progress {
    public:
        explicit CancelAt(int position) : cancelAt_(position) {}
        void SetRange(int) override {}
        void SetPosition(int position) override { position_ = position; }
        void SetText(const std::string&) override {}
        bool IsCancelled() override { return cancelAt_ > 0 && position_ >= cancelAt_; }

    private:
        int cancelAt_;
        int position_ = 0;
    };

    // Runs the update into target_ with the fixture's HTTP client and prompt, and returns what
    // UpdateSymbolDatabase returns.
    bool Update(const std::string& url, int cancelAt = 0) {
        CancelAt progress(cancelAt);
        return UpdateSymbolDatabase(http_, url, target_, progress, prompt_);
    }

    fs::path target_ = dir_ / "user" / kSymbolDatabaseName;
};

TEST_F(SymbolDatabaseUpdateTest, ACompleteAnswerReplacesTheDatabase) {
    WriteFile(dir_ / "share" / kSymbolDatabaseName, SmallDatabase());
    WriteFile(target_, "old database\r\n");
    GatewayProcess gateway(DemoDataDir(), {"--share", (dir_ / "share").string()});
    // The old content is replaced by exactly the served database, with no message and no .part
    // file left behind.
    ASSERT_TRUE(Update(gateway.BaseUrl()));
    EXPECT_EQ(ReadFile(target_), SmallDatabase());
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_FALSE(fs::exists(target_.string() + ".part"));
}

TEST_F(SymbolDatabaseUpdateTest, ACancelOrAFailureKeepsTheOldDatabase) {
    const std::string full = SmallDatabase();
    WriteFile(dir_ / "share" / kSymbolDatabaseName, full);
    WriteFile(dir_ / "cut" / kSymbolDatabaseName, full.substr(0, full.size() / 2));
    WriteFile(dir_ / "page" / kSymbolDatabaseName, "<html>Not here</html>\r\n");
    WriteFile(target_, "old database\r\n");
    GatewayProcess gateway(DemoDataDir(), {"--share", (dir_ / "share").string()});
    // A cancel at position 3 still returns true and reports the cancel.
    EXPECT_TRUE(Update(gateway.BaseUrl(), 3));
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Update is cancelled"});
    // A truncated file, an HTML page and a missing share each give one error message and still
    // return true.
    for (const char* share : {"cut", "page", "missing"}) {
        GatewayProcess other(DemoDataDir(), {"--share", (dir_ / share).string()});
        prompt_.shown.clear();
        EXPECT_TRUE(Update(other.BaseUrl())) << share;
        ASSERT_EQ(prompt_.shown.size(), 1u) << share;
        EXPECT_EQ(prompt_.shown[0].caption, "Corvane Error Message");
    }
    prompt_.shown.clear();
    // With no server at the address, the call returns false, the only case here that does.
    EXPECT_FALSE(Update("http://127.0.0.1:1"));
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].caption, "Corvane Error Message");
    // The old database is untouched by every case above.
    EXPECT_EQ(ReadFile(target_), "old database\r\n");
}

TEST_F(SymbolDatabaseUpdateTest, TheCommandRunsUnderTheProgressWindowAndEscapeCancelsIt) {
    WriteFile(dir_ / "share" / kSymbolDatabaseName, SmallDatabase());
    GatewayProcess gateway(DemoDataDir(), {"--share", (dir_ / "share").string()});
    services_ = AllServicesAt(gateway.BaseUrl());
    WriteFile(target_, "old database\r\n");
    CMainFrame& frame = Frame(data_);
    frame_->setObjectName(QStringLiteral("mainFrame"));

    // An Escape typed before the first line is written cancels the update.
    QCoreApplication::postEvent(&frame,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(frame.OnUpdateSymbolDatabase());
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{"Update is cancelled"});
    EXPECT_EQ(ReadFile(target_), "old database\r\n");
    EXPECT_TRUE(frame.isEnabled());
    // After the cancel the window is enabled again and the status bar is empty.
    EXPECT_EQ(frame.statusBar()->currentMessage(), QString());

    prompt_.shown.clear();
    EXPECT_TRUE(frame.OnUpdateSymbolDatabase());
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(ReadFile(target_), SmallDatabase());
    EXPECT_EQ(frame.statusBar()->currentMessage(),
              QStringLiteral("The symbol database is up to date."));
    // The progress window wrote its position on closing.
    EXPECT_NE(store_.ReadInt("Settings", "X", -1), -1);  // the window kept its place
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(SymbolDatabaseUpdateTest, ADatabaseThatCannotBeWrittenSaysSo) {
    WriteFile(dir_ / "share" / kSymbolDatabaseName, SmallDatabase());
    // "file" is a regular file, so no database can be created below it.
    WriteFile(dir_ / "file", "x");
    GatewayProcess gateway(DemoDataDir(), {"--share", (dir_ / "share").string()});
    CancelAt progress(0);
    EXPECT_TRUE(UpdateSymbolDatabase(http_, gateway.BaseUrl(), dir_ / "file" / kSymbolDatabaseName,
                                     progress, prompt_));
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].text.find("cannot be written"), std::string::npos);
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// The database shipped with the program holds every list the lists dialog
// shows, in the numbering the dialog relies on.
TEST(ShippedSymbolDatabaseTest, HoldsEveryListInItsFixedNumbering) {
    const fs::path path = fs::path(CORVANE_SHARE_DIR) / kSymbolDatabaseName;
    const std::optional<SymbolDatabase> database = SymbolDatabase::Load(path);
    ASSERT_TRUE(database);
    const std::vector<std::string>& lines = database->Lines();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Lines=" + std::to_string(lines.size() - 2));

    const std::vector<std::string> exchanges = database->Exchanges();
    ASSERT_FALSE(exchanges.empty());
    // Market sections are numbered from 1, one per exchange, each with at least ten entries.
    for (std::size_t i = 1; i <= exchanges.size(); ++i)
        EXPECT_GE(database->Section("[Market" + std::to_string(i) + "]").size(), 10u) << i;
    EXPECT_FALSE(database->Section("[FOREX]").empty());

    ASSERT_EQ(database->Sectors().size(), 9u);
    for (int sector = 1; sector <= kSectorCount; ++sector) {
        const int first = kSectorFirstIndustry[sector - 1];
        const int count = kSectorFirstIndustry[sector] - first;
        EXPECT_EQ(database->Industries(sector).size(), static_cast<std::size_t>(count)) << sector;
        for (int industry = first; industry < first + count; ++industry)
            EXPECT_FALSE(database->Section("[Industry" + std::to_string(industry) + "]").empty())
                << industry;
    }
    ASSERT_EQ(database->UsIndexGroups().size(), static_cast<std::size_t>(kUsIndexGroups));
    ASSERT_EQ(database->UsEtfGroups().size(), static_cast<std::size_t>(kUsEtfGroups));
    // World groups continue the numbering after the US ones, so every section from 1 to the total
    // must exist.
    const std::size_t indexGroups = kUsIndexGroups + database->WorldIndexGroups().size();
    const std::size_t etfGroups = kUsEtfGroups + database->WorldEtfGroups().size();
    for (std::size_t j = 1; j <= indexGroups; ++j)
        EXPECT_FALSE(database->Section("[Index" + std::to_string(j) + "]").empty()) << j;
    for (std::size_t j = 1; j <= etfGroups; ++j)
        EXPECT_FALSE(database->Section("[ETF" + std::to_string(j) + "]").empty()) << j;

    // Every entry fits the store: a picked security is never refused.
    for (int sector = 1; sector <= kSectorCount; ++sector)
        for (const ListEntry& entry : database->SectorEntries(sector)) {
            EXPECT_FALSE(entry.symbol.empty()) << entry.name;
            // 14 is the symbol length the new-security check allows, so a picked entry passes it.
            EXPECT_LE(entry.symbol.size(), 14u) << entry.symbol;
        }
}

}  // namespace
}  // namespace corvane::test
