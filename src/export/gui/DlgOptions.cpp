/*
 * Edits a ConversionOptions record in the "Conversion Options" dialog. record_ is the working
 * copy: ShowRecord pushes it into the controls, TakeFlags and TakeControls pull the controls back,
 * and RebuildHeader rebuilds the header line whenever the user clicks a field, a date format or
 * the headers box. Load, Save and Default go through the preset dialogs or the defaults and then
 * show record_ again. Accept copies record_ into accepted_ only after the texts convert to Latin-1
 * and OutputNameProblem finds nothing. ApplyEnablingRules ties the single-file box to the symbol
 * field and to the file name edit.
 */
#include "export/gui/DlgOptions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "export/AsciiConverter.h"
#include "export/gui/DlgSaveOption.h"
#include "export/gui/OptionListDlg.h"
#include "platform/qt/Latin1Text.h"

namespace corvane {

namespace {

// The buttons show the sample date 29 February 2005 in each layout.
constexpr const char* kDateFormatTexts[] = {"02/29/2005", "29/02/2005", "02/29/05",
                                            "29/02/05",   "20050229",   "20052902",
                                            "2005/02/29", "2005/29/02", "29-Feb-05"};
// Indexed by separator id 0..3, the values ConversionOptions::separator stores.
constexpr const char* kSeparatorTexts[] = {"Space", "Comma", "Slash", "Tab"};

// Checks the button of that id, or none for an id the group lacks (a
// record that was saved with no button selected).
void Select(QButtonGroup& group, int id) {
    // group.button returns null for an id the group lacks, such as -1.
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while clearing and restored afterwards.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(false);
    group.setExclusive(true);
}

QPushButton* Button(QWidget* parent, const char* text, const char* objectName) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // Only Accept answers Return, whichever button was clicked last.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Row i gives the caption, object name and member pointer of checkbox fields_[i]. Symbol must stay
// at index 0, because ApplyEnablingRules treats fields_[0] as the symbol box.
const std::array<DlgOptions::Field, 9> DlgOptions::kFields = {{
    {"Symbol", "fieldSymbol", &ConversionOptions::symbol},
    {"Periodicity", "fieldPeriodicity", &ConversionOptions::periodicity},
    {"Date", "fieldDate", &ConversionOptions::date},
    {"Open", "fieldOpen", &ConversionOptions::open},
    {"High", "fieldHigh", &ConversionOptions::high},
    {"Low", "fieldLow", &ConversionOptions::low},
    {"Close", "fieldClose", &ConversionOptions::close},
    {"Volume", "fieldVolume", &ConversionOptions::volume},
    {"Open Interest", "fieldOpenInterest", &ConversionOptions::openInterest},
}};

// record_ is the copy the controls edit. accepted_ keeps the incoming options until Accept
// succeeds, so Cancel leaves them unchanged.
DlgOptions::DlgOptions(const ConversionOptions& options, SettingsStore& store, Prompt& prompt,
                       std::function<void(const QString& topic)> openHelp, QWidget* parent)
    : QDialog(parent),
      store_(store),
      prompt_(prompt),
      openHelp_(std::move(openHelp)),
      record_(options),
      accepted_(options),
      dateFormats_(new QButtonGroup(this)),
      separators_(new QButtonGroup(this)),
      singleFile_(new QCheckBox(QStringLiteral("Single output file"), this)),
      fileName_(new QLineEdit(this)),
      extension_(new QLineEdit(this)),
      headers_(new QCheckBox(QStringLiteral("Include headers"), this)),
      headerLine_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dlgOptions"));
    setWindowTitle(QStringLiteral("Conversion Options"));

    auto* fieldsGroup = new QGroupBox(QStringLiteral("Fields"), this);
    auto* fieldsLayout = new QVBoxLayout(fieldsGroup);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        fields_[i] = new QCheckBox(QString::fromLatin1(kFields[i].text), fieldsGroup);
        fields_[i]->setObjectName(QString::fromLatin1(kFields[i].objectName));
        fieldsLayout->addWidget(fields_[i]);
        // clicked, not toggled: the user's toggles rebuild the header line,
        // showing a record does not.
        connect(fields_[i], &QCheckBox::clicked, this, &DlgOptions::RebuildHeader);
    }

    auto* datesGroup = new QGroupBox(QStringLiteral("Date Format"), this);
    auto* datesLayout = new QVBoxLayout(datesGroup);
    // Ids 0..8 equal the dateFormat values, so checkedId goes straight into the record and indexes
    // kDateTokens there.
    for (int id = 0; id < 9; ++id) {
        auto* radio = new QRadioButton(QString::fromLatin1(kDateFormatTexts[id]), datesGroup);
        radio->setObjectName(QStringLiteral("dateFormat") + QString::number(id));
        dateFormats_->addButton(radio, id);
        datesLayout->addWidget(radio);
    }
    // Separator clicks are not connected, because BuildHeaderLine always joins with commas and the
    // separator never changes the header line.
    connect(dateFormats_, &QButtonGroup::idClicked, this, &DlgOptions::RebuildHeader);

    auto* separatorGroup = new QGroupBox(QStringLiteral("Separator"), this);
    auto* separatorLayout = new QVBoxLayout(separatorGroup);
    for (int id = 0; id < 4; ++id) {
        auto* radio = new QRadioButton(QString::fromLatin1(kSeparatorTexts[id]), separatorGroup);
        radio->setObjectName(QStringLiteral("separator") + QString::number(id));
        separators_->addButton(radio, id);
        separatorLayout->addWidget(radio);
    }

    auto* outputGroup = new QGroupBox(QStringLiteral("Output File"), this);
    auto* outputLayout = new QGridLayout(outputGroup);
    singleFile_->setObjectName(QStringLiteral("singleFile"));
    fileName_->setObjectName(QStringLiteral("fileName"));
    auto* fileNameLabel = new QLabel(QStringLiteral("File name:"), outputGroup);
    fileNameLabel->setBuddy(fileName_);
    outputLayout->addWidget(singleFile_, 0, 0, 1, 2);
    outputLayout->addWidget(fileNameLabel, 1, 0);
    outputLayout->addWidget(fileName_, 1, 1);
    connect(singleFile_, &QCheckBox::clicked, this, &DlgOptions::OnSingleFileClicked);

    extension_->setObjectName(QStringLiteral("extension"));
    auto* extensionLabel = new QLabel(QStringLiteral("File extension:"), this);
    extensionLabel->setBuddy(extension_);
    auto* extensionRow = new QHBoxLayout;
    extensionRow->addWidget(extensionLabel);
    extensionRow->addWidget(extension_);

    headers_->setObjectName(QStringLiteral("includeHeaders"));
    headerLine_->setObjectName(QStringLiteral("headerLine"));
    headerLine_->setMinimumWidth(360);
    // The edit is enabled or disabled before the rebuild, so its state follows the box at once.
    connect(headers_, &QCheckBox::clicked, this, [this](bool on) {
        headerLine_->setEnabled(on);
        RebuildHeader();
    });

    auto* load = Button(this, "Load", "loadButton");
    auto* save = Button(this, "Save", "saveButton");
    auto* defaults = Button(this, "Default", "defaultButton");
    auto* accept = Button(this, "Accept", "acceptButton");
    auto* cancel = Button(this, "Cancel", "cancelButton");
    auto* help = Button(this, "Help", "helpButton");
    accept->setDefault(true);
    // Calling an empty std::function throws std::bad_function_call, so Help stays disabled without
    // a callback.
    help->setEnabled(static_cast<bool>(openHelp_));
    connect(load, &QPushButton::clicked, this, &DlgOptions::OnLoad);
    connect(save, &QPushButton::clicked, this, &DlgOptions::OnSave);
    connect(defaults, &QPushButton::clicked, this, &DlgOptions::OnDefault);
    connect(accept, &QPushButton::clicked, this, &DlgOptions::OnAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { openHelp_(QStringLiteral("convertopt.htm")); });

    auto* right = new QVBoxLayout;
    right->addWidget(separatorGroup);
    right->addWidget(outputGroup);
    right->addLayout(extensionRow);
    right->addStretch();
    auto* groups = new QHBoxLayout;
    groups->addWidget(fieldsGroup);
    groups->addWidget(datesGroup);
    groups->addLayout(right);
    auto* left = new QVBoxLayout;
    left->addLayout(groups);
    left->addWidget(headers_);
    left->addWidget(headerLine_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {load, save, defaults, accept, cancel, help})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    // Runs last, once every control exists. setChecked emits no clicked signal, so showing a
    // record keeps its stored header line instead of rebuilding it.
    ShowRecord();
}

void DlgOptions::ShowRecord() {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        fields_[i]->setChecked(record_.*kFields[i].flag);
    Select(*dateFormats_, record_.dateFormat);
    Select(*separators_, record_.separator);
    singleFile_->setChecked(record_.singleFile);
    fileName_->setText(FromLatin1(record_.fileName));
    extension_->setText(FromLatin1(record_.extension));
    headers_->setChecked(record_.headers);
    headerLine_->setText(FromLatin1(record_.headerLine));
    // Runs after the field boxes are set, so a single-file record ends with the symbol box checked
    // and locked.
    ApplyEnablingRules();
}

void DlgOptions::ApplyEnablingRules() {
    headerLine_->setEnabled(headers_->isChecked());
    QCheckBox* symbol = fields_[0];
    if (singleFile_->isChecked()) {
        // One file for every security needs the symbol column to tell them apart.
        record_.symbol = true;
        symbol->setChecked(true);
        symbol->setEnabled(false);
        fileName_->setEnabled(true);
    } else {
        symbol->setEnabled(true);
        fileName_->setEnabled(false);
    }
}

void DlgOptions::TakeFlags() {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        record_.*kFields[i].flag = fields_[i]->isChecked();
    // checkedId is -1 when no button is checked, which the record keeps as none selected.
    record_.dateFormat = dateFormats_->checkedId();
    record_.separator = separators_->checkedId();
    record_.headers = headers_->isChecked();
    record_.singleFile = singleFile_->isChecked();
}

// Replaces any hand-edited header line. For example, the defaults with Volume unchecked give
// "<YYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>", since format 4's token is "<YYYYMMDD>".
void DlgOptions::RebuildHeader() {
    TakeFlags();
    record_.BuildHeaderLine();
    headerLine_->setText(FromLatin1(record_.headerLine));
}

void DlgOptions::OnSingleFileClicked() {
    // The enabling rules run first, so the symbol box is already checked when TakeFlags reads it
    // and the rebuilt line starts with "<TICKER>,".
    ApplyEnablingRules();
    RebuildHeader();
    // Only the edit is filled here; record_.fileName picks it up at the next TakeControls.
    if (fileName_->text().isEmpty())
        fileName_->setText(QString::fromLatin1(kDefaultSingleFileName));
}

bool DlgOptions::TakeControls() {
    // The flags are taken even when a text is refused below. All three texts convert before any is
    // stored, so one refusal leaves all three record texts as they were.
    TakeFlags();
    const auto headerLine = ToLatin1(headerLine_->text());
    const auto extension = ToLatin1(extension_->text());
    const auto fileName = ToLatin1(fileName_->text());
    if (!headerLine || !extension || !fileName) {
        (void)prompt_.Show(
            "The header line, the file extension and the file name take Latin-1 characters only.",
            kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    record_.headerLine = *headerLine;
    record_.extension = *extension;
    record_.fileName = *fileName;
    return true;
}

void DlgOptions::OnLoad() {
    OptionListDlg list(store_, this);
    if (list.exec() != QDialog::Accepted || !list.Loaded()) return;
    // The file name on screen is the one a preset never changes.
    ConversionOptions before = record_;
    // A file name with no Latin-1 form leaves record_'s own name in place.
    if (const auto fileName = ToLatin1(fileName_->text())) before.fileName = *fileName;
    record_ = ApplyPreset(before, *list.Loaded());
    ShowRecord();
}

void DlgOptions::OnSave() {
    // Save stores what is on screen, so the controls are taken first. A Latin-1 refusal cancels
    // the save.
    if (!TakeControls()) return;
    DlgSaveOption save(store_, prompt_, record_, this);
    save.exec();
}

void DlgOptions::OnDefault() {
    // Replaces the file name, extension and header line as well, not only the field flags.
    record_ = ConversionOptions::Defaults();
    ShowRecord();
}

void DlgOptions::OnAccept() {
    if (!TakeControls()) return;
    if (const auto problem = OutputNameProblem(record_)) {
        (void)prompt_.Show(*problem + ".", kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    // accepted_ changes only here, after both checks have passed.
    accepted_ = record_;
    accept();
}

}  // namespace corvane
