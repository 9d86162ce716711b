/*
 * Drives the import dialog as a user would. It writes CSV text into a temporary input folder and
 * opens the dialog over a data directory holding one security with three bars. It feeds chosen
 * paths through a replaced file chooser and clicks or types into named child widgets. The dialog's
 * run callback counts calls and runs the real AsciiImport on that data directory. Each test then
 * checks the problem label, the preview table, the summary held by the RecordingPrompt and the
 * bars left on disk.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>
#include <memory>

#include "import/gui/DlgImport.h"
#include "platform/InMemorySettingsStore.h"
#include "support/DataDirBuilder.h"
#include "support/DirectoryCheck.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/QtTestApplication.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The dialog over a data directory holding IBM, importing with the real
// import as the main window runs it (there under the progress window).
class ImportDialogTest : public ::testing::Test {
protected:
    ImportDialogTest() { MakeDataDir(data_, {{"IBM", "IBM", 3}}); }
    fs::path Text(const std::string& name, const std::string& text) {
        fs::create_directories(root_ / "in");
        const fs::path path = root_ / "in" / name;
        // Binary mode writes the LF line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    DlgImport& Open() {
        // Counts each run, then imports for real into data_ and returns the summary the dialog
        // reports.
        auto run = [this](const std::vector<fs::path>& files, const ImportOptions& options) {
            ++runs_;
            NullProgress progress;
            AsciiImport import(prompt_, clock_, progress);
            return import.Run(data_, files, options);
        };
        // Opening again replaces dialog_ and destroys the previous dialog. The settings store is
        // shared, so a layout saved in one dialog is there in the next.
        dialog_ = std::make_unique<DlgImport>(prompt_, store_, run, [](const QString&) {});
        dialog_->show();
        return *dialog_;
    }
    void Choose(const fs::path& path, const char* button = "chooseFiles") {
        // The chooser is replaced to return just path, so clicking the button acts as if the user
        // picked it. The default button picks files, chooseFolder a folder.
        dialog_->SetFileChooser(
            [path](QWidget*, bool) { return QStringList{QString::fromStdString(path.string())}; });
        Click<QPushButton>(*dialog_, button);
    }
    QComboBox& Field(int column) {
        return Child<QComboBox>(*dialog_, ("field" + std::to_string(column)).c_str());
    }
    QString Problem() { return Child<QLabel>(*dialog_, "problem").text(); }
    // Chooses a column's field by typing its name into the drop-down, as a
    // person may, and lets the preview follow (its drop-downs are made anew).
    void ChooseField(int column, const char* field) {
        QComboBox& box = Field(column);
        box.setFocus();
        QTest::keyClicks(&box, QString::fromLatin1(field));
        Settle();
    }
    // processEvents does not run deferred deletes, so they are sent explicitly. The drop-downs the
    // preview replaced are then gone before the next lookup by name.
    static void Settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members start in declaration order, so the application exists before any widget and root_
    // before data_, which is built from it.
    QApplication& application_ = TestApplication();
    TempDir root_;
    fs::path data_ = root_ / "data";
    RecordingPrompt prompt_;
    InMemorySettingsStore store_;
    FixedClock clock_;
    int runs_ = 0;
    std::unique_ptr<DlgImport> dialog_;
};

TEST_F(ImportDialogTest, FieldsChosenWhereTheHeaderSaysTooLittleThenImport) {
    const fs::path file = Text("day.csv",
                               "SYMBOL, SERIES, DATE1, LAST, CLOSE_PRICE, QTY\n"
                               "IBM, EQ, 10-Jan-2005, 1, 2.5, 100\n"
                               "NEW, EQ, 10-Jan-2005, 1, 3.5, 200\n");
    DlgImport& dialog = Open();
    Choose(file);
    auto& table = Child<QTableWidget>(dialog, "preview");
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.rowCount(), 3);  // the drop-downs, then two rows
    EXPECT_EQ(table.item(1, 0)->text(), QStringLiteral("IBM"));
    // Drop-downs are numbered from 1, so field1 is the first column, SYMBOL, recognised from the
    // header.
    EXPECT_EQ(Field(1).currentText(), QStringLiteral("symbol"));
    EXPECT_THAT(Problem().toStdString(), HasSubstr("no date or no price column"));

    // Picking DATE1, CLOSE_PRICE and QTY (columns 3, 5 and 6) supplies what was missing and clears
    // the problem. The symbol from the header survives the rebuilt drop-downs.
    ChooseField(3, "date");
    ChooseField(5, "close");
    ChooseField(6, "volume");
    EXPECT_EQ(Problem(), QString());
    EXPECT_EQ(Field(1).currentText(), QStringLiteral("symbol"));
    EXPECT_EQ(Field(3).currentText(), QStringLiteral("date"));

    // The layout saved by name comes back in another dialog.
    Child<QLineEdit>(dialog, "layoutName").setText(QStringLiteral("exchange"));
    Click<QPushButton>(dialog, "saveLayout");
    // The new dialog starts from the header alone and shows the problem again, until typing the
    // saved name into the layouts box restores the field choices.
    DlgImport& again = Open();
    Choose(file);
    EXPECT_THAT(Problem().toStdString(), HasSubstr("no date or no price column"));
    auto& layouts = Child<QComboBox>(again, "layouts");
    layouts.setFocus();
    QTest::keyClicks(&layouts, QStringLiteral("exchange"));
    Settle();
    EXPECT_EQ(Problem(), QString());
    EXPECT_EQ(Field(5).currentText(), QStringLiteral("close"));

    UserClick(Child<QPushButton>(again, "import"));
    EXPECT_EQ(runs_, 1);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    // The first row adds a fourth bar to the existing security and the second creates a new one:
    // one created, one updated, two bars added.
    EXPECT_EQ(prompt_.shown[0].text,
              "Securities created: 1, updated: 1.\nBars added: 2, replaced: 0.");
    // A successful import closes the dialog.
    EXPECT_FALSE(again.isVisible());
    const auto bars = DecodeAllBars(data_);
    EXPECT_EQ(bars.at("IBM").size(), 4u);
    // The new security holds exactly one bar, dated 10 January 2005.
    EXPECT_EQ(bars.at("NEW"), (std::vector<DecodedBar>{{20050110, 0, 0, 0, 0, 3.5f, 200, 0}}));
    EXPECT_EQ(CheckDirectory(data_), std::vector<std::string>{});
}

TEST_F(ImportDialogTest, AmbiguousDatesWaitForTheFormatAndAFolderImportsEveryFile) {
    // Both files hold dates that read month-first and day-first, so the dialog waits for the user
    // to give the format. Choosing the folder imports both files.
    Text("a.csv", "Date;Close\n01/02/2005;1,5\n");
    Text("b.csv", "Date;Close\n01/03/2005;2\n");
    DlgImport& dialog = Open();
    Choose(root_ / "in", "chooseFolder");
    EXPECT_THAT(Problem().toStdString(), HasSubstr("give the date format"));
    Child<QComboBox>(dialog, "dateFormat").setCurrentText(QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(Problem(), QString());
    Child<QComboBox>(dialog, "periodicity").setCurrentText(QStringLiteral("Weekly"));

    // Enter presses Import.
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text,
              "Securities created: 2, updated: 0.\nBars added: 2, replaced: 0.");
    const auto entries = ReadEntries(data_);
    // The existing security plus one new security per file, named after the file; index 1 is the
    // first new one.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].symbol, "A");
    EXPECT_EQ(entries[1].periodicity, 'W');
    // With a semicolon separator, 1,5 in the file is read as 1.5.
    EXPECT_EQ(ReadBars(data_, "A").at(0).close, 1.5f);
    // 01/02/2005 read day-first is 1 February 2005, stored as 20050201 less 19000000 = 1050201.
    EXPECT_EQ(ReadBars(data_, "A").at(0).date, 1050201);
}

TEST_F(ImportDialogTest, RefusedRowsInTheSummaryAndNothingChosenNothingRun) {
    DlgImport& dialog = Open();
    // Nothing chosen: a prompt asks for files, the import is not run and the dialog stays open.
    Click<QPushButton>(dialog, "import");
    EXPECT_EQ(runs_, 0);
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].text, "Please choose the files to import.");
    EXPECT_TRUE(dialog.isVisible());

    // The only row has a high of 1 below a low of 2, so it is refused. The summary gives the
    // reason with file and line, and the security named after the file is left out because a row
    // could not be read.
    const fs::path file = Text("ibm.csv", "Date,High,Low,Close\n2005-01-10,1,2,1.5\n");
    Choose(file);
    Click<QPushButton>(dialog, "import");
    ASSERT_EQ(prompt_.shown.size(), 2u);
    EXPECT_EQ(prompt_.shown[1].text,
              "Securities created: 0, updated: 0.\nBars added: 0, replaced: 0.\nRows refused: "
              "1.\n\n- " +
                  file.string() +
                  ":2: IBM: the high 1 is below the low 2\n- IBM not imported: "
                  "a row could not be read (" +
                  file.string() + ":2)");
    // Refused rows make the summary a warning.
    EXPECT_EQ(prompt_.shown[1].icon, PromptIcon::Warning);
    // The security keeps its three original bars.
    EXPECT_EQ(ReadBars(data_, "IBM").size(), 3u);
}

}  // namespace
}  // namespace corvane::test
