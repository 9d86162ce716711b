/*
 * Builds and drives the import dialog. Chosen files become files_, and each change of a format
 * control rebuilds the preview by reading the first file with Options(). The preview's first row
 * holds a field drop-down per column. Choosing a field writes chosenColumns_ as a FIELD=COLUMN map
 * and sets fieldsChosen_, which Options() passes to the next preview. Layouts are saved to and
 * loaded from the settings store through ImportLayouts. Import hands the files and options to the
 * injected runner and shows ImportSummaryText's report.
 */
#include "import/gui/DlgImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "import/ImportFileReader.h"
#include "import/ImportLayouts.h"
#include "import/TextFields.h"
#include "platform/Prompt.h"

namespace corvane {
namespace {

constexpr int kPreviewRows = 12;
// Each entry pairs the shown text with the name ParseSeparator takes; the first has an empty name
// and leaves the separator unset, so it is detected from the file.
constexpr const char* kSeparators[][2] = {{"Found in the file", ""},  {"Comma", "comma"},
                                          {"Semicolon", "semicolon"}, {"Tab", "tab"},
                                          {"Space", "space"},         {"Slash", "slash"}};

// A cancelled folder dialog gives an empty string, which becomes an empty list so Choose ignores
// it; a file selection is returned as it is.
QStringList ChooseWithFileDialog(QWidget* parent, bool folder) {
    if (folder) {
        const QString chosen =
            QFileDialog::getExistingDirectory(parent, QStringLiteral("Select a folder to import."));
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    }
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Select files to import."), {},
        QStringLiteral("Text files (*.csv *.txt *.prn);;All files (*)"));
}

// At most ten lines, then how many more there are.
std::string Listed(const std::vector<std::string>& lines) {
    constexpr std::size_t kShown = 10;
    std::string text;
    // With 13 lines, ten "- " lines are shown, then "... and 3 more".
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n- " + lines[i];
    if (lines.size() > kShown)
        text += "\n... and " + std::to_string(lines.size() - kShown) + " more";
    return text;
}

}  // namespace

std::string ImportSummaryText(const ImportSummary& summary) {
    if (!summary.failure.empty()) return summary.failure;
    int added = 0, replaced = 0;
    std::vector<std::string> refused = summary.problems;
    // Bars are counted only for securities that were written. Refusals join the row problems in
    // one list, while "Rows refused" counts the row problems alone.
    for (const SecurityOutcome& security : summary.securities) {
        if (security.written) added += security.added, replaced += security.replaced;
        if (!security.refusal.empty())
            refused.push_back(security.symbol + " not imported: " + security.refusal);
    }
    std::string text = summary.cancelled ? "The import was cancelled.\n" : "";
    text += "Securities created: " + std::to_string(summary.Created()) +
            ", updated: " + std::to_string(summary.Updated()) +
            ".\nBars added: " + std::to_string(added) + ", replaced: " + std::to_string(replaced) +
            ".";
    if (!summary.problems.empty())
        text += "\nRows refused: " + std::to_string(summary.problems.size()) + ".";
    if (!refused.empty()) text += "\n" + Listed(refused);
    return text;
}

DlgImport::DlgImport(Prompt& prompt, SettingsStore& store, ImportRunner run,
                     std::function<void(const QString& topic)> openHelp, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      store_(store),
      run_(std::move(run)),
      choose_(ChooseWithFileDialog) {
    setWindowTitle(QStringLiteral("Import from ASCII"));
    auto* layout = new QVBoxLayout(this);

    auto* filesRow = new QHBoxLayout;
    filesEdit_ = new QLineEdit(this);
    filesEdit_->setObjectName(QStringLiteral("files"));
    filesEdit_->setReadOnly(true);
    auto* chooseFiles = new QPushButton(QStringLiteral("Files..."), this);
    chooseFiles->setObjectName(QStringLiteral("chooseFiles"));
    auto* chooseFolder = new QPushButton(QStringLiteral("Folder..."), this);
    chooseFolder->setObjectName(QStringLiteral("chooseFolder"));
    filesRow->addWidget(new QLabel(QStringLiteral("Files:"), this));
    filesRow->addWidget(filesEdit_, 1);
    filesRow->addWidget(chooseFiles);
    filesRow->addWidget(chooseFolder);
    layout->addLayout(filesRow);
    connect(chooseFiles, &QPushButton::clicked, this, [this] { Choose(false); });
    connect(chooseFolder, &QPushButton::clicked, this, [this] { Choose(true); });

    auto* layoutsRow = new QHBoxLayout;
    layouts_ = new QComboBox(this);
    layouts_->setObjectName(QStringLiteral("layouts"));
    layoutName_ = new QLineEdit(this);
    layoutName_->setObjectName(QStringLiteral("layoutName"));
    layoutName_->setPlaceholderText(QStringLiteral("Name of this layout"));
    auto* saveLayout = new QPushButton(QStringLiteral("Save layout"), this);
    saveLayout->setObjectName(QStringLiteral("saveLayout"));
    layoutsRow->addWidget(new QLabel(QStringLiteral("Saved layouts:"), this));
    layoutsRow->addWidget(layouts_, 1);
    layoutsRow->addWidget(layoutName_, 1);
    layoutsRow->addWidget(saveLayout);
    layout->addLayout(layoutsRow);
    ListLayouts();
    connect(saveLayout, &QPushButton::clicked, this, &DlgImport::OnSaveLayout);
    // activated fires only on a user's pick, not on the setCurrentText in OnSaveLayout, so saving
    // does not reload the layout; index 0 is the placeholder.
    connect(layouts_, &QComboBox::activated, this, [this](int index) {
        if (index == 0) return;
        // A name missing from the settings gives no layout, and the controls stay as they are.
        if (const auto saved = LoadImportLayout(store_, layouts_->currentText().toStdString()))
            ShowLayout(*saved);
    });

    auto* form = new QFormLayout;
    dateFormat_ = new QComboBox(this);
    dateFormat_->setObjectName(QStringLiteral("dateFormat"));
    dateFormat_->addItem(QStringLiteral("Found in the file"));
    // Item i+1 carries DateLayout i as its data, after the "Found in the file" item at index 0;
    // ShowLayout relies on this offset.
    for (int i = 0; i <= static_cast<int>(DateLayout::DayMonYear); ++i)
        dateFormat_->addItem(QString::fromStdString(DateLayoutName(static_cast<DateLayout>(i))), i);
    separator_ = new QComboBox(this);
    separator_->setObjectName(QStringLiteral("separator"));
    for (const auto& [text, name] : kSeparators)
        separator_->addItem(QString::fromLatin1(text), QString::fromLatin1(name));
    periodicity_ = new QComboBox(this);
    periodicity_->setObjectName(QStringLiteral("periodicity"));
    periodicity_->addItem(QStringLiteral("Daily"), QStringLiteral("D"));
    periodicity_->addItem(QStringLiteral("Weekly"), QStringLiteral("W"));
    periodicity_->addItem(QStringLiteral("Monthly"), QStringLiteral("M"));
    skipLines_ = new QSpinBox(this);
    skipLines_->setObjectName(QStringLiteral("skipLines"));
    skipLines_->setRange(0, 1000);
    adjusted_ = new QCheckBox(QStringLiteral("Adjust prices by Adj Close"), this);
    adjusted_->setObjectName(QStringLiteral("adjusted"));
    form->addRow(QStringLiteral("Date format:"), dateFormat_);
    form->addRow(QStringLiteral("Separator:"), separator_);
    form->addRow(QStringLiteral("Periodicity:"), periodicity_);
    form->addRow(QStringLiteral("Lines to skip:"), skipLines_);
    form->addRow(adjusted_);
    layout->addLayout(form);
    // Each change of format reads the first file again with the new options.
    for (QComboBox* box : {dateFormat_, separator_, periodicity_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Preview(); });
    connect(skipLines_, &QSpinBox::valueChanged, this, [this] { Preview(); });

    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(preview_, 1);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    auto* import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName(QStringLiteral("import"));
    import->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    auto* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(import, &QPushButton::clicked, this, &DlgImport::OnImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [openHelp = std::move(openHelp)] { openHelp(QStringLiteral("::/importascii.htm")); });
    resize(760, 520);
}

void DlgImport::Choose(bool folder) {
    const QStringList chosen = choose_(this, folder);
    if (!chosen.isEmpty()) SetFiles(chosen);
}

void DlgImport::SetFiles(const QStringList& paths) {
    files_.clear();
    // FilesToImport expands each path, so one folder may give many files; only the first is
    // previewed.
    for (const QString& path : paths)
        for (const auto& file : FilesToImport(path.toStdString())) files_.push_back(file);
    filesEdit_->setText(paths.join(QStringLiteral("; ")));
    // A new set of files drops the columns chosen for the last one, so the next preview detects
    // columns afresh.
    chosenColumns_.clear();
    fieldsChosen_ = false;
    Preview();
}

ImportOptions DlgImport::Options() const {
    ImportOptions options;
    options.columns = chosenColumns_;
    options.onlyMappedColumns = fieldsChosen_;
    // Index 0 of the date and separator lists leaves the option unset, to be found in the files.
    // Otherwise the item data gives the DateLayout number or the separator name for
    // ParseSeparator.
    if (dateFormat_->currentIndex() > 0)
        options.dateLayout = static_cast<DateLayout>(dateFormat_->currentData().toInt());
    if (separator_->currentIndex() > 0)
        options.separator = ParseSeparator(separator_->currentData().toString().toStdString());
    options.skipLines = skipLines_->value();
    // Periodicity is always set, since the item data is "D", "W" or "M".
    options.periodicity = periodicity_->currentData().toString().toStdString().at(0);
    options.adjusted = adjusted_->isChecked();
    return options;
}

void DlgImport::Preview() {
    if (files_.empty()) {
        ShowColumns(0, {}, {});
        return;
    }
    const FilePreview preview = PreviewFile(files_.front(), Options(), kPreviewRows);
    // The table is as wide as the header or the widest row, whichever is larger: a 5-name header
    // with a 6-field row gives 6 columns, the sixth named "Column 6".
    std::size_t columns = preview.layout.header.size();
    for (const auto& row : preview.rows) columns = std::max(columns, row.size());
    // One extra row above the data holds the field drop-downs, so data row r goes to table row
    // r+1.
    preview_->setRowCount(static_cast<int>(preview.rows.size()) + 1);
    ShowColumns(columns, preview.layout.header, preview.layout.columns);
    for (std::size_t r = 0; r < preview.rows.size(); ++r)
        for (std::size_t c = 0; c < preview.rows[r].size(); ++c)
            preview_->setItem(static_cast<int>(r) + 1, static_cast<int>(c),
                              new QTableWidgetItem(QString::fromStdString(preview.rows[r][c])));
    problem_->setText(
        preview.problem.empty()
            ? QString()
            : QString::fromStdString(files_.front().filename().string() + ": " + preview.problem));
}

// The first row of the table holds each column's field, to choose.
void DlgImport::ShowColumns(std::size_t count, const std::vector<std::string>& header,
                            const ColumnMap& columns) {
    preview_->setColumnCount(static_cast<int>(count));
    // With no columns the rows are cleared too, so no old field row or data stays.
    if (count == 0) preview_->setRowCount(0);
    // fields_ is rebuilt with this call's drop-downs in column order, for OnFieldChosen to read by
    // index.
    fields_.clear();
    for (std::size_t c = 0; c < count; ++c) {
        preview_->setHorizontalHeaderItem(
            static_cast<int>(c),
            new QTableWidgetItem(c < header.size() ? QString::fromStdString(header[c])
                                                   : QStringLiteral("Column %1").arg(c + 1)));
        auto* box = new QComboBox(preview_);
        box->setObjectName(QStringLiteral("field%1").arg(c + 1));
        box->addItem(QStringLiteral("(none)"));
        for (std::size_t f = 0; f < kImportFieldCount; ++f)
            box->addItem(QString::fromStdString(ImportFieldName(static_cast<ImportField>(f))));
        // Item 0 is "(none)", so field f is item f+1; a column the map gives no field stays at
        // "(none)".
        if (const auto field = columns.FieldAt(c))
            box->setCurrentIndex(static_cast<int>(*field) + 1);
        // Connected only after the detected field is set, so showing the detection does not count
        // as the user's choice.
        connect(box, &QComboBox::currentIndexChanged, this, &DlgImport::OnFieldChosen);
        preview_->setCellWidget(0, static_cast<int>(c), box);
        fields_.push_back(box);
    }
}

void DlgImport::OnFieldChosen() {
    std::string map;
    // Only columns with a field make the map, numbered from 1: fields A at column 1 and B at
    // column 3 give "A=1,B=3".
    for (std::size_t c = 0; c < fields_.size(); ++c)
        if (fields_[c]->currentIndex() > 0)
            map += (map.empty() ? "" : ",") + fields_[c]->currentText().toStdString() + "=" +
                   std::to_string(c + 1);
    chosenColumns_ = map;
    // From here Options() marks the map as the only source of fields, until new files are set or a
    // layout is shown.
    fieldsChosen_ = true;
    // Rebuilding the table deletes the box that sent this signal: later.
    QMetaObject::invokeMethod(
        this, [this] { Preview(); }, Qt::QueuedConnection);
}

void DlgImport::ListLayouts() {
    layouts_->clear();
    // Entry 0 is a placeholder that the activated handler ignores; saved names follow in the order
    // ImportLayoutNames gives.
    layouts_->addItem(QStringLiteral("(choose one)"));
    for (const std::string& name : ImportLayoutNames(store_))
        layouts_->addItem(QString::fromStdString(name));
}

void DlgImport::ShowLayout(const ImportOptions& options) {
    chosenColumns_ = options.columns;
    fieldsChosen_ = options.onlyMappedColumns;
    // One preview for all the controls, not one each.
    for (QWidget* control :
         std::initializer_list<QWidget*>{dateFormat_, separator_, periodicity_, skipLines_})
        control->blockSignals(true);
    // Reverses the offset Options() uses: DateLayout n is item n+1, and unset is item 0.
    dateFormat_->setCurrentIndex(options.dateLayout ? static_cast<int>(*options.dateLayout) + 1
                                                    : 0);
    separator_->setCurrentIndex(0);
    // Each entry's name is parsed as Options() would parse it and compared with the saved
    // separator; an unset separator matches none and stays at "Found in the file".
    for (int i = 1; i < separator_->count(); ++i)
        if (ParseSeparator(separator_->itemData(i).toString().toStdString()) == options.separator)
            separator_->setCurrentIndex(i);
    // findData gives -1 for a letter not in the list, which is clamped to item 0, Daily.
    periodicity_->setCurrentIndex(std::max(
        0, periodicity_->findData(QString(QLatin1Char(options.periodicity.value_or('D'))))));
    skipLines_->setValue(options.skipLines);
    adjusted_->setChecked(options.adjusted);
    for (QWidget* control :
         std::initializer_list<QWidget*>{dateFormat_, separator_, periodicity_, skipLines_})
        control->blockSignals(false);
    Preview();
}

void DlgImport::OnSaveLayout() {
    const std::string name = layoutName_->text().trimmed().toStdString();
    // SaveImportLayout fails only for an empty name, which here includes a name of spaces alone,
    // since it is trimmed.
    if (SaveImportLayout(store_, name, Options()) != Result::Ok) {
        prompt_.Show("Please enter the name of the layout.", kAppCaption, PromptIcon::Warning,
                     PromptButtons::Ok);
        return;
    }
    ListLayouts();
    layouts_->setCurrentText(QString::fromStdString(name));
}

void DlgImport::OnImport() {
    if (files_.empty()) {
        prompt_.Show("Please choose the files to import.", kAppCaption, PromptIcon::Warning,
                     PromptButtons::Ok);
        return;
    }
    const ImportSummary summary = run_(files_, Options());
    // Complete() chooses between an information and a warning icon; the dialog closes after the
    // report whatever the outcome.
    prompt_.Show(ImportSummaryText(summary), kAppCaption,
                 summary.Complete() ? PromptIcon::Information : PromptIcon::Warning,
                 PromptButtons::Ok);
    accept();
}

}  // namespace corvane
