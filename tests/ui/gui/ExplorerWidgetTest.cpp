/*
 * Drives a folder tree and a security list side by side in a shown window by clicking tree items,
 * list rows and column headers. The checks cover the working directory, the rows and cells of the
 * list model, the window title, the saved settings, and what ends up on disk after delete, copy,
 * cut and paste. Each test builds data directories inside a temporary root and opens the tree on a
 * startup folder. The fixture restores the working directory afterwards, since opening and
 * clicking folders change it. Later tests cover the rename dialog's field widths and XMASTER
 * bytes, the read-only price view, and how mounted volumes are named.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>

#include "store/StoreWriter.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/QtTestApplication.h"
#include "ui/ExplorerSettings.h"
#include "ui/gui/CLeftTreeView.h"
#include "ui/gui/CRightListView.h"
#include "ui/gui/DlgRename.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// The two panes side by side in a shown window, over folders in a temp
// directory, driven by mouse clicks as a user drives them.
class ExplorerTest : public ::testing::Test {
protected:
    // list_ is declared before tree_, so it is built first and can be handed to the tree; both
    // read settings_.
    ExplorerTest() : list_(doc_, settings_), tree_(settings_, list_) {
        auto* layout = new QHBoxLayout(&window_);
        layout->addWidget(&tree_);
        layout->addWidget(&list_);
        window_.resize(900, 600);
        window_.show();
        // Forwarding title requests to the window lets tests read the title from window_.
        QObject::connect(&tree_, &CLeftTreeView::TitleRequested, &window_,
                         &QWidget::setWindowTitle);
        QObject::connect(&list_, &CRightListView::TitleRequested, &window_,
                         &QWidget::setWindowTitle);
    }
    ~ExplorerTest() override {
        std::error_code error;
        // Opening and clicking folders change the working directory; the error_code overload keeps
        // a failed restore from throwing inside a destructor.
        fs::current_path(startDirectory_, error);
        // The panes live inside window_; take them out before it goes.
        tree_.setParent(nullptr);
        list_.setParent(nullptr);
    }

    // Folder keys carry a trailing slash, the form FindItem takes and FolderPath returns.
    static std::string Folder(const fs::path& path) { return path.string() + "/"; }
    void Open(const fs::path& startup) { tree_.Create(MountedVolumes(), Folder(startup)); }
    QTreeWidgetItem* Item(const fs::path& folder) { return tree_.FindItem(Folder(folder)); }
    void Click(const fs::path& folder) {
        QTreeWidgetItem* item = Item(folder);
        ASSERT_NE(item, nullptr) << folder;
        // Scrolling first keeps the item's rectangle inside the viewport, where the click must
        // land.
        tree_.scrollToItem(item);
        QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {},
                          tree_.visualItemRect(item).center());
    }
    void DoubleClick(const fs::path& folder) {
        QTreeWidgetItem* item = Item(folder);
        ASSERT_NE(item, nullptr) << folder;
        tree_.scrollToItem(item);
        const QPoint at = tree_.visualItemRect(item).center();
        QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree_.viewport(), Qt::LeftButton, {}, at);
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTreeView& view = list_.DetailsView();
        // The centre of the row's first cell in the details view.
        const QRect rect = view.visualRect(list_.Model().index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    void ClickHeader(int column) {
        QHeaderView* header = list_.DetailsView().header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        // Cells are read in the model's current row order, so they reflect any sort applied.
        for (int row = 0; row < list_.Model().rowCount(); ++row)
            cells.push_back(list_.Model().Cell(row, column));
        return cells;
    }
    // The subfolders as the tree lists them.
    std::vector<std::string> Children(const fs::path& folder) {
        std::vector<std::string> names;
        QTreeWidgetItem* item = Item(folder);
        // A folder the tree does not list gives an empty result.
        for (int i = 0; item && i < item->childCount(); ++i)
            names.push_back(item->child(i)->text(0).toStdString());
        return names;
    }

    // Declared first so the application exists before any widget member.
    QApplication& application_ = TestApplication();
    // Captured before any test changes the working directory, for the destructor to restore.
    fs::path startDirectory_ = fs::current_path();
    TempDir root_;
    RecordingPrompt prompt_;
    FixedClock clock_;
    CCorvaneDoc doc_{prompt_, clock_};
    ExplorerSettings settings_;
    QWidget window_;
    CRightListView list_;
    CLeftTreeView tree_;
};

TEST_F(ExplorerTest, StartupWalkOpensTheNestedDataDirectory) {
    const fs::path data = root_ / "a" / "b" / "data";
    MakeDataDir(data, {{"IBM", "INTL BUSINESS MACH", 3}, {"AAPL", "APPLE", 2}});
    // A sibling of the path and a child of the data folder show that the walk lists the subfolders
    // of each level it passes and of the folder it stops in.
    fs::create_directories(root_ / "a" / "other");
    fs::create_directories(data / "sub");
    Open(data);

    // The walk makes the startup folder the working directory and the tree's current item.
    EXPECT_EQ(fs::current_path(), data);
    EXPECT_EQ(tree_.FolderPath(tree_.currentItem()), Folder(data));
    EXPECT_EQ(Children(root_ / "a"), (std::vector<std::string>{"b", "other"}));
    EXPECT_EQ(Children(data), std::vector<std::string>{"sub"});
    // Securities appear in their stored order, not sorted.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"IBM", "AAPL"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Daily", "Daily"}));
    EXPECT_EQ(Column(3)[0], "01/03/2005");
    EXPECT_TRUE(settings_.lastDirectory.empty());  // the walk does not change it
}

// Folders are listed in name order, capitals or not, whatever order the disk keeps.
TEST_F(ExplorerTest, FoldersAreListedInNameOrder) {
    for (const char* name : {"gamma", "beta", "Alpha", "alpha2", "Zulu", "10"})
        fs::create_directories(root_ / "f" / name);
    Open(root_ / "f");
    // Case is ignored and digits come before letters: Alpha before alpha2, then beta, gamma and
    // Zulu.
    EXPECT_EQ(Children(root_ / "f"),
              (std::vector<std::string>{"10", "Alpha", "alpha2", "beta", "gamma", "Zulu"}));
}

TEST_F(ExplorerTest, StartupWalkStopsAtTheDeepestFolderThatExists) {
    fs::create_directories(root_ / "a");
    Open(root_ / "a" / "gone" / "deeper");
    // root/a is the deepest part of the path that exists; it holds no securities, so the list is
    // empty.
    EXPECT_EQ(fs::current_path(), root_ / "a");
    EXPECT_EQ(list_.Model().rowCount(), 0);
}

TEST_F(ExplorerTest, ClickingADataFolderListsItAndANonDataFolderEmptiesTheList) {
    MakeDataDir(root_ / "data", {{"IBM", "INTL BUSINESS MACH", 3}});
    fs::create_directories(root_ / "plain");
    Open(root_.Path());

    Click(root_ / "data");
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Corvane [data]"));
    // Clicking a data folder records it as the last directory.
    EXPECT_EQ(settings_.lastDirectory, Folder(root_ / "data"));
    EXPECT_EQ(Column(0), std::vector<std::string>{"IBM"});

    Click(root_ / "plain");
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Corvane [plain]"));
    EXPECT_EQ(fs::current_path(), root_ / "plain");
    EXPECT_EQ(list_.Model().rowCount(), 0);
    // A folder without securities changes the title and the working directory but leaves the last
    // directory at data.
    EXPECT_EQ(settings_.lastDirectory, Folder(root_ / "data"));
}

TEST_F(ExplorerTest, DoubleClickCollapsesAndThenListsSubfoldersAfresh) {
    fs::create_directories(root_ / "a" / "one");
    fs::create_directories(root_ / ".hidden");
    Open(root_.Path());
    // Names starting with a dot are listed too.
    EXPECT_EQ(Children(root_.Path()), (std::vector<std::string>{".hidden", "a"}));
    DoubleClick(root_ / "a");
    EXPECT_EQ(Children(root_ / "a"), std::vector<std::string>{"one"});
    EXPECT_TRUE(Item(root_ / "a")->isExpanded());

    fs::create_directories(root_ / "a" / "two");
    DoubleClick(root_ / "a");  // collapses, forgetting the children
    EXPECT_EQ(Item(root_ / "a")->childCount(), 0);
    DoubleClick(root_ / "a");
    // The third double click reads the disk again, so the folder made after the first listing
    // appears.
    EXPECT_EQ(Children(root_ / "a"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ExplorerTest, HeaderClicksSortAscendingThenDescendingAndDatesByTheirKey) {
    // MakeDataDir dates every security from 2005; give one a 1999 date.
    MakeDataDir(root_ / "data",
                {{"MSFT", "MICROSOFT", 2}, {"AAPL", "APPLE", 3}, {"IBM", "IBM", 1}});
    {
        StoreWriter writer(prompt_, clock_);
        ASSERT_TRUE(writer.Open(root_ / "data") == Result::Ok);
        ASSERT_TRUE(writer.UpdateSecurityInfo("IBM", 991231, 991231, 'D') == Result::Ok);
        writer.Close();
    }
    Open(root_ / "data");
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"AAPL", "IBM", "MSFT"}));
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"MSFT", "IBM", "AAPL"}));
    EXPECT_FALSE(list_.SortAscending());
    // As text, 12/31/1999 would sort after 01/03/2005; sorting by the date key puts IBM first. A
    // newly clicked column starts ascending.
    ClickHeader(3);  // FirstDate: 12/31/1999 comes before 01/03/2005
    EXPECT_TRUE(list_.SortAscending());
    EXPECT_EQ(Column(0).front(), "IBM");
    // Last dates ascending: IBM's changed 1999 date first, then MSFT's two bars ending a day
    // before AAPL's three.
    ClickHeader(4);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"12/31/1999", "01/04/2005", "01/05/2005"}));

    // Read again after a download: the order and the selection stay.
    ClickHeader(0);
    ClickHeader(0);
    list_.SelectSymbols({"IBM"});
    // Reading the list again keeps the descending sort and the IBM selection.
    list_.ReloadSecurityList();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"MSFT", "IBM", "AAPL"}));
    EXPECT_EQ(list_.SelectedSymbols(), std::vector<std::string>{"IBM"});
}

TEST_F(ExplorerTest, EveryViewModeShowsTheWholeSymbolOfEveryRow) {
    // Short symbols first and last, a long one listed and the longest a
    // symbol can be added later: the icon views give every item one size.
    MakeDataDir(root_ / "data", {{"A", "A", 1}, {"QQQQQQQQQQ", "Q", 1}, {"MSFT", "MSFT", 1}});
    Open(root_ / "data");
    // Fourteen W's is the longest symbol the rename dialog accepts, and W is among the widest
    // letters.
    list_.AddSecurityRow("WWWWWWWWWWWWWW", "W", 'D', 1050103, 1050103);
    list_.AddSecurityRow("B", "B", 'D', 1050103, 1050103);

    const std::pair<int, const char*> modes[] = {{CRightListView::LargeIcons, "large icons"},
                                                 {CRightListView::SmallIcons, "small icons"},
                                                 {CRightListView::List, "list"},
                                                 {CRightListView::Details, "report"}};
    for (const auto& [mode, name] : modes) {
        list_.SetViewMode(mode);
        // Details mode shows rows in the tree view; the other modes share the icon view.
        QAbstractItemView& view = mode == CRightListView::Details
                                      ? static_cast<QAbstractItemView&>(list_.DetailsView())
                                      : list_.IconView();
        // Beside the text of every mode but large icons stands a 16-pixel icon.
        const int icon = mode == CRightListView::LargeIcons ? 0 : 16;
        for (int row = 0; row < list_.Model().rowCount(); ++row) {
            const QString symbol = QString::fromLatin1(list_.Model().Cell(row, 0));
            // Each item must be at least as wide as its icon plus the symbol's text, so no symbol
            // is cut short.
            EXPECT_GE(view.visualRect(list_.Model().index(row, 0)).width(),
                      icon + view.fontMetrics().horizontalAdvance(symbol))
                << name << " " << symbol.toStdString();
        }
    }
}

TEST_F(ExplorerTest, DeleteAsksWhenTheWarningIsOnAndNotWhenItIsOff) {
    MakeDataDir(root_ / "data", {{"IBM", "IBM", 1}, {"MSFT", "MSFT", 1}, {"AAPL", "AAPL", 1}});
    Open(root_ / "data");
    ClickRow(0);
    // The first warning is answered Cancel, so nothing is deleted.
    prompt_.answers = {PromptAnswer::Cancel};
    list_.DeleteSelected();
    ASSERT_EQ(prompt_.Texts(),
              std::vector<std::string>{"Are you sure you want to delete selected securities?"});
    EXPECT_EQ(ReadSymbols(root_ / "data").size(), 3u);

    list_.DeleteSelected();  // answered OK
    EXPECT_EQ(ReadSymbols(root_ / "data"), (std::vector<std::string>{"MSFT", "AAPL"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"MSFT", "AAPL"}));

    // Zero turns the delete warning off.
    settings_.onDelete = 0;
    prompt_.shown.clear();
    ClickRow(0);
    // Control-click adds the second row to the selection, so both remaining securities go.
    ClickRow(1, Qt::ControlModifier);
    list_.DeleteSelected();
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_TRUE(ReadSymbols(root_ / "data").empty());
    EXPECT_EQ(list_.Model().rowCount(), 0);
}

TEST_F(ExplorerTest, CopyThenPasteIntoAnotherDirectory) {
    MakeDataDir(root_ / "from", {{"IBM", "INTL BUSINESS MACH", 4}, {"MSFT", "MICROSOFT", 2}});
    fs::create_directories(root_ / "to");
    Open(root_ / "from");
    list_.SelectAll();
    list_.Copy();
    const QString text = QGuiApplication::clipboard()->text();
    // Two newlines for two securities.
    EXPECT_EQ(text.count(u'\n'), 2);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("0,") + QString::fromStdString((root_ / "from").string())));

    Click(root_ / "to");
    // Pasting into the clicked folder copies the securities and their bars; the source keeps both.
    list_.Paste();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"IBM", "MSFT"}));
    EXPECT_EQ(ReadBars(root_ / "to", "IBM").size(), 4u);
    EXPECT_EQ(ReadSymbols(root_ / "from").size(), 2u);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());  // a paste happens once
    list_.Paste();
    // With the clipboard emptied, a second paste adds nothing.
    EXPECT_EQ(ReadSymbols(root_ / "to").size(), 2u);
}

TEST_F(ExplorerTest, CutDimsTheRowsAndThePasteMovesTheSecurity) {
    MakeDataDir(root_ / "from", {{"IBM", "INTL BUSINESS MACH", 4}, {"MSFT", "MICROSOFT", 2}});
    fs::create_directories(root_ / "to");
    Open(root_ / "from");
    ClickRow(1);
    list_.Cut();
    // The cut row is marked by kCutRole for dimming; the other row is not.
    EXPECT_TRUE(list_.Model().data(list_.Model().index(1, 0), ListRowsModel::kCutRole).toBool());
    EXPECT_FALSE(list_.Model().data(list_.Model().index(0, 0), ListRowsModel::kCutRole).toBool());
    EXPECT_EQ(list_.Model().rowCount(), 2);  // the rows stay until pasted

    Click(root_ / "to");
    list_.Paste();
    // The paste moves MSFT: it is gone from the source and its two bars are in the target.
    EXPECT_EQ(ReadSymbols(root_ / "from"), std::vector<std::string>{"IBM"});
    EXPECT_EQ(ReadBars(root_ / "to", "MSFT").size(), 2u);
    EXPECT_EQ(Column(0), std::vector<std::string>{"MSFT"});
}

TEST_F(ExplorerTest, ACutPastedIntoItsOwnDirectoryStaysAndLosesItsDimming) {
    MakeDataDir(root_ / "data", {{"IBM", "INTL BUSINESS MACH", 4}, {"MSFT", "MICROSOFT", 2}});
    Open(root_ / "data");
    ClickRow(0);
    ClickRow(1, Qt::ControlModifier);
    list_.Cut();
    // Pasting into the same directory keeps both securities and their bars, and clears every cut
    // mark.
    list_.Paste();
    EXPECT_EQ(ReadSymbols(root_ / "data"), (std::vector<std::string>{"IBM", "MSFT"}));
    EXPECT_EQ(ReadBars(root_ / "data", "IBM").size(), 4u);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"IBM", "MSFT"}));
    for (int row = 0; row < list_.Model().rowCount(); ++row)
        EXPECT_FALSE(
            list_.Model().data(list_.Model().index(row, 0), ListRowsModel::kCutRole).toBool())
            << row;
}

TEST_F(ExplorerTest, ChangePropertiesShowsTheLongestSymbolAndNameWhole) {
    // A name field holds 16 characters in the first 255 entries, 29 beyond.
    const std::string low(14, 'W'), extended = "X" + std::string(13, 'W');
    // The first entry takes a full 16-character name.
    std::vector<StoredSecurity> securities{{low, std::string(16, 'W')}};
    // Entries 1 to 254 fill out the first 255, so the next entry lands beyond them with room for
    // 29 characters.
    for (int i = 1; i < 255; ++i) securities.push_back({"S" + std::to_string(i), "S"});
    securities.push_back({extended, std::string(29, 'W')});
    MakeDataDir(root_ / "data", securities);
    Open(root_ / "data");
    QFont large = application_.font();
    large.setPointSizeF(large.pointSizeF() * 2);

    const std::pair<std::string, int> entries[] = {{low, 16}, {extended, 29}};
    // Each field is checked at the application font and at twice its size.
    for (const auto& [symbol, nameLength] : entries)
        for (const QFont& font : {application_.font(), large}) {
            DlgRename dialog(doc_, list_, symbol);
            dialog.setFont(font);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            const std::pair<const char*, int> fields[] = {{"renameSymbol", 14},
                                                          {"renameName", nameLength}};
            for (const auto& [field, length] : fields) {
                auto& edit = *dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
                EXPECT_EQ(edit.maxLength(), length) << field;
                // With the cursor after the whole text, a text wider than the
                // edit has its first characters scrolled out on the left.
                const QString longest(length, u'W');
                edit.setText(longest);
                edit.repaint();
                EXPECT_EQ(edit.cursorPosition(), length);
                // Position 0 at the left of the contents means the first character is still in
                // view, so the whole text fits.
                EXPECT_EQ(edit.cursorPositionAt({edit.contentsRect().left(), edit.height() / 2}), 0)
                    << symbol << " " << field << " at " << font.pointSizeF() << " points";
            }
        }
}

// Other programs store lower-case class letters and 29-character names in
// XMASTER: OK without an edit keeps both, an edited symbol goes in capitals.
TEST_F(ExplorerTest, ChangePropertiesChangesOnlyWhatWasEdited) {
    const std::string name = "BELL ALIANT REGIONAL COMMUNIC";
    std::vector<StoredSecurity> securities;
    // 255 filler entries put BA_u.TO 256th, past the first 255.
    for (int i = 1; i <= 255; ++i) securities.push_back({"S" + std::to_string(i), "S"});
    securities.push_back({"BA_u.TO", name});
    MakeDataDir(root_ / "data", securities);
    Open(root_ / "data");
    // Raw bytes kept to compare after OK is pressed without edits.
    const auto xmaster = ReadBytes(root_ / "data" / "XMASTER");
    auto clickOk = [](DlgRename& dialog) {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    };
    {
        DlgRename dialog(doc_, list_, "BA_u.TO");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("renameName")->text().toStdString(), name);
        clickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // OK with nothing edited writes nothing: the file's bytes are unchanged.
    EXPECT_EQ(ReadBytes(root_ / "data" / "XMASTER"), xmaster);
    {
        DlgRename dialog(doc_, list_, "BA_u.TO");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* symbol = dialog.findChild<QLineEdit*>("renameSymbol");
        symbol->clear();
        // Typed in lower case; the stored symbol must come back in capitals.
        QTest::keyClicks(symbol, "ba_x.to");
        clickOk(dialog);
    }
    const auto entries = ReadEntries(root_ / "data");
    EXPECT_EQ(entries.back().symbol, "BA_X.TO");
    // The 29-character name survives the symbol change.
    EXPECT_EQ(entries.back().name, name);
    EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(ExplorerTest, PriceViewShowsTheBarsAndComesBackOnAFolderClick) {
    MakeDataDir(root_ / "data", {{"$EURUSD", "EURO", 0}, {"IBM", "INTL BUSINESS MACH", 12}});
    {
        StoreWriter writer(prompt_, clock_);
        ASSERT_TRUE(writer.Open(root_ / "data") == Result::Ok);
        ASSERT_TRUE(writer.OpenPriceFileForWrite("$EURUSD", true) == Result::Ok);
        // One bar written directly, since $EURUSD was made with none.
        ASSERT_TRUE(writer.AppendBar({1050103, 1.5f, 1.25f, -1.125f, 1.0625f, 12345.75f, 0}) ==
                    Result::Ok);
        ASSERT_TRUE(writer.ClosePriceFile() == Result::Ok);
        writer.Close();
    }
    Open(root_.Path());
    Click(root_ / "data");
    list_.SetViewMode(CRightListView::SmallIcons);
    // Row 0 is $EURUSD, the first security stored.
    const QPoint firstIcon = list_.IconView().visualRect(list_.Model().index(0, 0)).center();
    QTest::mouseClick(list_.IconView().viewport(), Qt::LeftButton, {}, firstIcon);
    QTest::mouseDClick(list_.IconView().viewport(), Qt::LeftButton, {}, firstIcon);
    ASSERT_TRUE(list_.IsPriceView());
    // The price view switches the list to details, here from small icons.
    EXPECT_EQ(list_.GetViewMode(), CRightListView::Details);
    // The title shows the security's name, not its symbol.
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Corvane [EURO]"));
    EXPECT_EQ(list_.Model().headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Volume"));
    ASSERT_EQ(list_.Model().rowCount(), 1);
    EXPECT_EQ(Column(0)[0], "01/03/2005");
    // This security's prices show five decimals.
    EXPECT_EQ(Column(1)[0], "1.50000");
    EXPECT_EQ(Column(3)[0], "1.12500");  // shown without its sign
    // 12345.75 is shown as 12345, truncated rather than rounded.
    EXPECT_EQ(Column(5)[0], "12345");

    list_.SelectAll();  // read-only: nothing to select, copy or delete
    list_.DeleteSelected();
    EXPECT_TRUE(prompt_.shown.empty());

    Click(root_ / "data");
    EXPECT_FALSE(list_.IsPriceView());
    // Leaving the price view restores the small icon mode chosen before it.
    EXPECT_EQ(list_.GetViewMode(), CRightListView::SmallIcons);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"$EURUSD", "IBM"}));
}

TEST_F(ExplorerTest, PricesSortAsTextAndDatesByKeyInThePriceView) {
    MakeDataDir(root_ / "data", {{"IBM", "IBM", 12}});
    Open(root_ / "data");
    ClickRow(0);
    // ShowPrices opens the price view for the selected row.
    list_.ShowPrices();
    ASSERT_EQ(list_.Model().rowCount(), 12);
    // Row 0 shows the first bar's low as 9.00.
    EXPECT_EQ(Column(3)[0], "9.00");
    ClickHeader(3);  // lows 9.00 ... 20.00 sort as text
    // As text, "10.00" comes first because '1' sorts before '9', and "9.00" comes last.
    EXPECT_EQ(Column(3).front(), "10.00");
    EXPECT_EQ(Column(3).back(), "9.00");
    ClickHeader(0);
    ClickHeader(0);
    // Descending by date key puts the twelfth and last bar, 01/14/2005, first.
    EXPECT_EQ(Column(0).front(), "01/14/2005");
}

TEST(VolumeRootsTest, VolumesAreNamedByTheirKind) {
    struct Case {
        const char* mount;
        const char* type;
        std::optional<VolumeRoot> root;
    };
    // Each mount is named by its filesystem type. proc, cgroup2 and the per-user tmpfs under
    // /run/user are left out, while tmpfs elsewhere becomes a RAM disk.
    const Case cases[] = {
        {"/home", "ext4", VolumeRoot{"/home/", "Local Disk (/home)", kHardDiskImage}},
        {"/media/usb", "vfat",
         VolumeRoot{"/media/usb/", "Floppy Drive (/media/usb)", kHardDiskImage}},
        {"/media/cd", "iso9660", VolumeRoot{"/media/cd/", "CD/DVD Drive (/media/cd)", kDiscImage}},
        {"/scratch", "tmpfs", VolumeRoot{"/scratch/", "RAM Disk (/scratch)", kDiscImage}},
        {"/mnt/share", "nfs4",
         VolumeRoot{"/mnt/share/", "Unknown Drive (/mnt/share)", kHardDiskImage}},
        {"/proc", "proc", std::nullopt},
        {"/run/user/1000", "tmpfs", std::nullopt},
        {"/sys/fs/cgroup", "cgroup2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyVolume(c.mount, c.type), c.root) << c.mount;
    // The deepest root the path lies under wins: /home/ (index 1) over /.
    EXPECT_EQ(RootOf({{"/", "", 4}, {"/home/", "", 4}}, "/home/me/data/"), 1);
    // Roots match whole folders: /homework/ is not under /home/, so only / (index 0) holds it.
    EXPECT_EQ(RootOf({{"/", "", 4}, {"/home/", "", 4}}, "/homework/"), 0);
}

}  // namespace
}  // namespace corvane::test
