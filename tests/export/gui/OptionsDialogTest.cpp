/*
 * Drives the options dialog through its widgets over an in-memory settings store and a recording
 * prompt. The dialog opens on a record and shows it as field check boxes and as radio buttons
 * named by a prefix plus an id. Field, date-format, header and single-file toggles rebuild the
 * header line. Options() keeps returning the opened record until Accept takes the widgets' state.
 * Presets are saved through the Save dialog and loaded through the option list, and each is opened
 * modally. Accept refuses names and text that cannot be written.
 */
#include <gmock/gmock.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "export/gui/DlgOptions.h"
#include "export/gui/DlgSaveOption.h"
#include "export/gui/OptionListDlg.h"
#include "platform/InMemorySettingsStore.h"
#include "support/RecordingPrompt.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/QtTestApplication.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;

// Listed in the order the header line puts the fields, so CheckedFields() returns them in that
// order.
constexpr const char* kFieldNames[] = {"fieldSymbol", "fieldPeriodicity", "fieldDate",
                                       "fieldOpen",   "fieldHigh",        "fieldLow",
                                       "fieldClose",  "fieldVolume",      "fieldOpenInterest"};

// The options dialog over an in-memory settings store, shown so that it can
// be clicked and typed into.
class OptionsDialogTest : public ::testing::Test {
protected:
    DlgOptions& Open(const ConversionOptions& options) {
        dialog_ = std::make_unique<DlgOptions>(
            options, store_, prompt_, [this](const QString& topic) { topics_.push_back(topic); });
        dialog_->show();
        return *dialog_;
    }
    QCheckBox& Box(const char* name) { return Child<QCheckBox>(*dialog_, name); }
    QLineEdit& Edit(const char* name) { return Child<QLineEdit>(*dialog_, name); }
    QString Header() { return Edit("headerLine").text(); }
    // The field boxes that are checked, in the dialog's order.
    std::vector<std::string> CheckedFields() {
        std::vector<std::string> on;
        for (const char* name : kFieldNames)
            if (Box(name).isChecked()) on.push_back(name);
        return on;
    }
    // Returns the id of the one checked button among prefix0 to prefix(count-1), or -1 if none is
    // checked. A second checked button fails the test.
    int CheckedId(const char* prefix, int count) {
        int checked = -1;
        for (int id = 0; id < count; ++id) {
            const std::string name = prefix + std::to_string(id);
            if (Child<QRadioButton>(*dialog_, name.c_str()).isChecked()) {
                EXPECT_EQ(checked, -1) << "two buttons checked";
                checked = id;
            }
        }
        return checked;
    }
    void TypeInto(QLineEdit& edit, const QString& text) {
        // Replaces the text through key events, as a user would, rather than with setText.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }
    // Saves the dialog's record as a preset through the Save button.
    void SaveAs(const QString& name) {
        // The Save button opens the name dialog modally; the name is typed and OK is clicked.
        WithModal<DlgSaveOption>([this] { Click(*dialog_, "saveButton"); },
                                 [&](DlgSaveOption& save) {
                                     QTest::keyClicks(&Child<QLineEdit>(save, "optionName"), name);
                                     Click(save, "okButton");
                                 });
    }

    // Declared first, so the application exists before the dialog is built.
    QApplication& application_ = TestApplication();
    RecordingPrompt prompt_;
    InMemorySettingsStore store_;
    std::vector<QString> topics_;
    std::unique_ptr<DlgOptions> dialog_;
};

TEST_F(OptionsDialogTest, FirstStartShowsNothingSelectedAndDefaultGivesTheDefaultsAsIs) {
    DlgOptions& dialog = Open(ConversionOptions{});
    EXPECT_TRUE(CheckedFields().empty());
    // An empty record still checks a button in each group: id 0.
    EXPECT_EQ(CheckedId("dateFormat", 9), 0);
    EXPECT_EQ(CheckedId("separator", 4), 0);
    EXPECT_FALSE(Box("includeHeaders").isChecked());
    EXPECT_FALSE(Edit("headerLine").isEnabled());
    // Both edits are disabled because headers and single file are off.
    EXPECT_FALSE(Edit("fileName").isEnabled());
    EXPECT_TRUE(Box("fieldSymbol").isEnabled());

    Click(dialog, "defaultButton");
    EXPECT_THAT(CheckedFields(), ElementsAre("fieldDate", "fieldOpen", "fieldHigh", "fieldLow",
                                             "fieldClose", "fieldVolume"));
    // Default checks the same ids that Defaults() holds: date format 4 and separator 1.
    EXPECT_EQ(CheckedId("dateFormat", 9), 4);
    EXPECT_EQ(CheckedId("separator", 4), 1);
    // Default sets its own header line; a rebuild would give <YYYYMMDD>.
    EXPECT_EQ(Header(), QStringLiteral("<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"));
    EXPECT_TRUE(Edit("headerLine").isEnabled());
    EXPECT_EQ(Edit("extension").text(), QStringLiteral(".txt"));
    EXPECT_EQ(Edit("fileName").text(), QStringLiteral("ascii_file"));

    // The help button passes the topic to the callback.
    Click(dialog, "helpButton");
    EXPECT_THAT(topics_, ElementsAre(QStringLiteral("convertopt.htm")));
    EXPECT_EQ(dialog.Options(), ConversionOptions{}) << "nothing is taken before Accept";
    Click(dialog, "acceptButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accept takes the widgets' state, here exactly the defaults.
    EXPECT_EQ(dialog.Options(), ConversionOptions::Defaults());
}

// Each toggle that rebuilds the header line, from the defaults with a typed
// header line: a separator or an edit leaves the typed line, the toggle
// replaces it.
TEST_F(OptionsDialogTest, ATypedHeaderLineSurvivesUntilTheNextToggle) {
    struct Case {
        const char* control;
        QString header;
        bool headerEnabled;
    };
    // Each case names the control clicked, the header line expected after the click, and whether
    // the header edit stays enabled. Clicking the already checked dateFormat4 still rebuilds, and
    // unchecking includeHeaders rebuilds and also disables the edit.
    const Case cases[] = {
        {"fieldOpenInterest",
         QStringLiteral("<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>"), true},
        {"fieldDate", QStringLiteral("<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"), true},
        {"dateFormat8", QStringLiteral("<DD-MMM-YY>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"), true},
        {"dateFormat4", QStringLiteral("<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"), true},
        {"includeHeaders", QStringLiteral("<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"), false},
        {"singleFile", QStringLiteral("<TICKER>,<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>"),
         true},
    };
    for (const Case& c : cases) {
        DlgOptions& dialog = Open(ConversionOptions::Defaults());
        TypeInto(Edit("headerLine"), QStringLiteral("Date Open High"));
        // A separator click and an extension edit before the toggle do not rebuild the typed line.
        Click(dialog, "separator3");
        TypeInto(Edit("extension"), QStringLiteral("csv"));
        EXPECT_EQ(Header(), QStringLiteral("Date Open High")) << c.control;
        Click(dialog, c.control);
        EXPECT_EQ(Header(), c.header) << c.control;
        EXPECT_EQ(Edit("headerLine").isEnabled(), c.headerEnabled) << c.control;
        Click(dialog, "acceptButton");
        EXPECT_EQ(dialog.Options().headerLine, c.header.toStdString()) << c.control;
        // Separator and extension survive the rebuild.
        EXPECT_EQ(dialog.Options().separator, 3);
        EXPECT_EQ(dialog.Options().extension, "csv");
    }
    // Without a toggle the typed line is what Accept takes.
    DlgOptions& dialog = Open(ConversionOptions::Defaults());
    TypeInto(Edit("headerLine"), QStringLiteral("Date,Open"));
    // Return in the header edit accepts the dialog.
    QTest::keyClick(&Edit("headerLine"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().headerLine, "Date,Open");
}

TEST_F(OptionsDialogTest, SingleOutputFileForcesTheSymbolOnAndOffGivesItsBoxBack) {
    ConversionOptions options = ConversionOptions::Defaults();
    // The file name is emptied so the fill on switching single file on can be seen.
    options.fileName.clear();
    DlgOptions& dialog = Open(options);
    Click(dialog, "singleFile");
    EXPECT_TRUE(Box("fieldSymbol").isChecked());
    EXPECT_FALSE(Box("fieldSymbol").isEnabled());
    // The forced symbol rebuilds the header with <TICKER> first.
    EXPECT_TRUE(Header().startsWith(QStringLiteral("<TICKER>,<YYYYMMDD>,")));
    EXPECT_TRUE(Edit("fileName").isEnabled());
    EXPECT_EQ(Edit("fileName").text(), QStringLiteral("ascii_file"));

    Click(dialog, "singleFile");
    EXPECT_TRUE(Box("fieldSymbol").isChecked()) << "switching off leaves the symbol on";
    EXPECT_TRUE(Box("fieldSymbol").isEnabled());
    EXPECT_FALSE(Edit("fileName").isEnabled());
    // The box is enabled again, so it can now be unchecked.
    Click(dialog, "fieldSymbol");
    EXPECT_FALSE(Header().contains(QStringLiteral("<TICKER>")));
    Click(dialog, "acceptButton");
    EXPECT_FALSE(dialog.Options().symbol);
    EXPECT_FALSE(dialog.Options().singleFile);
    // The filled file name stays after single file is switched off.
    EXPECT_EQ(dialog.Options().fileName, "ascii_file");

    // A record saved with single file on and the symbol off opens with it on.
    options.singleFile = true;
    // Defaults() has the symbol off, so this record has single file on and the symbol off.
    DlgOptions& reopened = Open(options);
    EXPECT_TRUE(Box("fieldSymbol").isChecked());
    EXPECT_FALSE(Box("fieldSymbol").isEnabled());
    // The header is shown as stored, without <TICKER>.
    EXPECT_EQ(Header().toStdString(), options.headerLine) << "opening does not rebuild";
    Click(reopened, "acceptButton");
    // The forced symbol is carried into the accepted record.
    EXPECT_TRUE(reopened.Options().symbol);
}

TEST_F(OptionsDialogTest, CancelAndEscapeLeaveTheRecordAsItWas) {
    const ConversionOptions options = ConversionOptions::Defaults();
    for (bool escape : {false, true}) {
        DlgOptions& dialog = Open(options);
        // Changes are made first, so leaving must discard them.
        Click(dialog, "fieldPeriodicity");
        Click(dialog, "singleFile");
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(dialog, "cancelButton");
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        // Rejecting leaves Options() at the record the dialog opened on.
        EXPECT_EQ(dialog.Options(), options);
    }
}

TEST_F(OptionsDialogTest, TwoPresetsOfOneNameLoadTheFirstAndTheFileNameStays) {
    ConversionOptions first = ConversionOptions::Defaults();
    first.fileName = "first_file";
    DlgOptions& saving = Open(first);
    // The first "Mine" holds separator 3, "csv" and the typed header. The second, saved after
    // separator0, differs only in its separator.
    Click(saving, "separator3");
    TypeInto(Edit("extension"), QStringLiteral("csv"));
    TypeInto(Edit("headerLine"), QStringLiteral("my,own,header"));
    SaveAs(QStringLiteral("Mine"));
    Click(saving, "separator0");
    SaveAs(QStringLiteral("Mine"));
    SaveAs(QStringLiteral("alpha"));
    SaveAs(QStringLiteral("Zeta"));
    // Four saves give four numbered sections. The second "Mine" goes to Option2 in save order.
    EXPECT_EQ(store_.ReadInt("Settings", "PresetOptions", 0), 4);
    EXPECT_EQ(store_.ReadString("Option2", "Name", ""), "Mine");
    EXPECT_EQ(store_.ReadInt("Option1", "Separator", -1), 3);
    EXPECT_EQ(store_.ReadInt("Option2", "Separator", -1), 0);
    EXPECT_EQ(store_.ReadString("Option1", "HeadersLine", ""), "my,own,header");
    EXPECT_TRUE(prompt_.shown.empty());

    struct Case {
        std::string fileName;  // typed into the dialog before Load
        int row;               // either "Mine" loads Option1
        std::string kept;
    };
    const Case cases[] = {
        {"keep_me", 1, "keep_me"}, {"keep_me", 2, "keep_me"}, {"", 1, "ascii_file"}};
    for (const Case& c : cases) {
        ConversionOptions options;
        options.singleFile = true;
        options.fileName = "as_opened";
        DlgOptions& dialog = Open(options);
        TypeInto(Edit("fileName"), QString::fromStdString(c.fileName));
        WithModal<OptionListDlg>([&] { Click(dialog, "loadButton"); },
                                 [&](OptionListDlg& list) {
                                     auto& names = Child<QListWidget>(list, "presetList");
                                     std::vector<std::string> shown;
                                     for (int row = 0; row < names.count(); ++row)
                                         shown.push_back(names.item(row)->text().toStdString());
                                     EXPECT_THAT(shown,
                                                 ElementsAre("alpha", "Mine", "Mine", "Zeta"));
                                     // The list ignores case, since byte order would put "alpha"
                                     // last, and it opens on the first row.
                                     EXPECT_EQ(names.currentRow(), 0);
                                     names.setCurrentRow(c.row);
                                     Click(list, "okButton");
                                 });
        // Both rows give separator 3, so both load Option1.
        EXPECT_EQ(CheckedId("separator", 4), 3) << c.row;
        EXPECT_EQ(Edit("extension").text(), QStringLiteral("csv"));
        // The saved header line is applied as is.
        EXPECT_EQ(Header(), QStringLiteral("my,own,header")) << "taken as saved, not rebuilt";
        EXPECT_EQ(Edit("fileName").text().toStdString(), c.kept);
        Click(dialog, "acceptButton");
        EXPECT_EQ(dialog.Options().fileName, c.kept);
        EXPECT_EQ(dialog.Options().separator, 3);
    }

    // Escape in the list loads nothing.
    DlgOptions& dialog = Open(ConversionOptions{});
    // Escape closes the list, and Accept then still gives the empty record.
    WithModal<OptionListDlg>([&] { Click(dialog, "loadButton"); },
                             [](OptionListDlg& list) { QTest::keyClick(&list, Qt::Key_Escape); });
    Click(dialog, "acceptButton");
    EXPECT_EQ(dialog.Options(), ConversionOptions{});
}

TEST_F(OptionsDialogTest, SaveWithAnEmptyNameIsToldAndStaysOpen) {
    DlgOptions& dialog = Open(ConversionOptions::Defaults());
    WithModal<DlgSaveOption>(
        [&] { Click(dialog, "saveButton"); },
        [&](DlgSaveOption& save) {
            // OK with an empty name and Return in its edit each bring the same prompt, and the
            // dialog stays open.
            Click(save, "okButton");
            QTest::keyClick(&Child<QLineEdit>(save, "optionName"), Qt::Key_Return);
            EXPECT_TRUE(save.isVisible());
            EXPECT_EQ(prompt_.Texts(), std::vector<std::string>(
                                           2, "Please enter the name of your conversion option."));
            QTest::keyClick(&save, Qt::Key_Escape);
        });
    // Nothing was saved: the counter reads as its default, 0.
    EXPECT_EQ(store_.ReadInt("Settings", "PresetOptions", 0), 0);
    EXPECT_TRUE(dialog.isVisible());
    // A name beyond Latin-1 is refused, not saved as "?".
    prompt_.shown.clear();
    WithModal<DlgSaveOption>(
        [&] { Click(dialog, "saveButton"); },
        [&](DlgSaveOption& save) {
            // The escaped bytes hold a character with no Latin-1 form.
            Child<QLineEdit>(save, "optionName").setText(QString::fromUtf8("\xe2\x82\xac daily"));
            Click(save, "okButton");
            EXPECT_TRUE(save.isVisible());
            Click(save, "cancelButton");
        });
    // One refusal message, and the counter stays at 0.
    EXPECT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(store_.ReadInt("Settings", "PresetOptions", 0), 0);
}

// The single file's name and the extension end up in a path: Accept refuses
// those that would leave the output directory, and text beyond Latin-1.
TEST_F(OptionsDialogTest, AcceptRefusesNamesThatCannotBeWritten) {
    struct Case {
        bool single;
        const char* edit;
        QString text;
        std::string message;
    };
    // Unlike the convert dialog's messages, these have no "nothing was converted" ending. Text
    // beyond Latin-1 in any of the three edits gets one shared message.
    const Case cases[] = {
        {true, "fileName", QStringLiteral("../x"),
         "Output file name \"../x\" can not name a file in the output directory."},
        {true, "fileName", QStringLiteral(".."),
         "Output file name \"..\" can not name a file in the output directory."},
        {false, "extension", QStringLiteral("txt/../../y"),
         "File extension \"txt/../../y\" can not be part of a file name."},
        {false, "headerLine", QString::fromUtf8("Date \xe2\x82\xac"),
         "The header line, the file extension and the file name take Latin-1 characters only."},
    };
    for (const Case& c : cases) {
        prompt_.shown.clear();
        ConversionOptions options = ConversionOptions::Defaults();
        options.singleFile = c.single;
        DlgOptions& dialog = Open(options);
        // setText is enough here: Accept checks the edit's text.
        Edit(c.edit).setText(c.text);
        Click(dialog, "acceptButton");
        EXPECT_TRUE(dialog.isVisible()) << c.edit;
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{c.message});
        // A refused Accept leaves Options() at the record the dialog opened on.
        EXPECT_EQ(dialog.Options(), options);
    }
}

}  // namespace
}  // namespace corvane::test
