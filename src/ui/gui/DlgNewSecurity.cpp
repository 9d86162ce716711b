/*
 * A dialog that adds one or more securities, typed as space-separated symbols, to an output
 * directory. OnLists can fill in symbols and their names through the picker the caller passes in.
 * OnAdd validates the text, builds an AddRequest, opens the directory for adding and runs
 * AddSecurities. A progress window is shown only for long inputs. New rows reach the list view
 * only when the output directory is the folder currently shown.
 */
#include "ui/gui/DlgNewSecurity.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "platform/qt/Latin1Text.h"
#include "store/DirectoryFiles.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "ui/AddSecurities.h"
#include "ui/TransferText.h"
#include "ui/gui/CRightListView.h"
#include "ui/gui/ProgressWnd.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Measured in characters of the typed symbol text, not in number of symbols.
constexpr std::size_t kProgressThreshold = 200;

// Because the loop runs while start <= size, a trailing separator yields a final empty piece. With
// keepEmpty, "A,,B" gives "A", "", "B", and an empty text gives one empty piece. Without it, "A
// B" split on spaces gives "A", "B".
std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

bool SameFolder(const std::string& a, const fs::path& b) {
    std::error_code error;
    // The error_code form returns false instead of throwing, so a directory that does not exist,
    // or cannot be compared, counts as a different folder.
    return fs::equivalent(a, b, error);
}

}  // namespace

DlgNewSecurity::DlgNewSecurity(CCorvaneDoc& doc, ExplorerSettings& settings, SettingsStore& store,
                               CRightListView& list, ListPicker pickFromLists, QWidget* parent)
    : QDialog(parent),
      doc_(doc),
      settings_(settings),
      store_(store),
      list_(list),
      pickFromLists_(std::move(pickFromLists)),
      symbols_(new QLineEdit(this)),
      outputDirectory_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dlgNewSecurity"));
    setWindowTitle(QStringLiteral("Add New Security"));
    symbols_->setObjectName(QStringLiteral("securitySymbols"));
    symbols_->setMinimumWidth(360);
    outputDirectory_->setObjectName(QStringLiteral("outputDirectory"));
    std::error_code error;
    outputDirectory_->setText(QString::fromStdString(fs::current_path(error).string()));

    auto* lists = new QPushButton(QStringLiteral("&Lists..."), this);
    lists->setObjectName(QStringLiteral("listsButton"));
    // Without a picker the button stays disabled, and OnLists checks for the picker again anyway.
    lists->setEnabled(static_cast<bool>(pickFromLists_));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    connect(lists, &QPushButton::clicked, this, &DlgNewSecurity::OnLists);
    connect(browse, &QPushButton::clicked, this, &DlgNewSecurity::OnBrowse);

    auto* symbolGroup = new QGroupBox(QStringLiteral("Security symbols"), this);
    auto* symbolRow = new QHBoxLayout(symbolGroup);
    symbolRow->addWidget(symbols_);
    symbolRow->addWidget(lists);
    auto* outputGroup = new QGroupBox(QStringLiteral("Output directory"), this);
    auto* outputRow = new QHBoxLayout(outputGroup);
    outputRow->addWidget(outputDirectory_);
    outputRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("addButton"));
    add->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(add, &QPushButton::clicked, this, &DlgNewSecurity::OnAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(symbolGroup);
    layout->addWidget(outputGroup);
    layout->addWidget(buttons);
    setTabOrder(symbols_, lists);
    setTabOrder(lists, outputDirectory_);
    setTabOrder(outputDirectory_, browse);
}

// Non-Latin-1 text is handed to the picker as empty. Both values are copies, and they are written
// back only when the picker returns true, so a cancelled pick leaves the fields untouched. names_
// persists across calls and is never shown in a field.
void DlgNewSecurity::OnLists() {
    std::string symbols = ToLatin1(symbols_->text()).value_or("");
    std::string names = names_;
    if (!pickFromLists_ || !pickFromLists_(symbols, names)) return;
    symbols_->setText(QString::fromLatin1(symbols));
    names_ = names;
}

void DlgNewSecurity::OnBrowse() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select a folder to add security to."), outputDirectory_->text());
    if (!folder.isEmpty()) outputDirectory_->setText(folder);
}

void DlgNewSecurity::OnAdd() {
    Prompt& prompt = doc_.GetPrompt();
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const auto typed = ToLatin1(symbols_->text());
    if (!typed) {
        (void)prompt.Show(NotLatin1Message(symbols_->text()), kAppCaption, PromptIcon::Warning,
                          PromptButtons::Ok);
        return;
    }
    const std::string text = UpperCase(*typed);
    const std::string directory = OutputDirectory();
    if (text.empty() || directory.empty()) {
        (void)prompt.Show(text.empty() ? "Enter security symbol." : "Enter full directory path.",
                          kAppCaption, PromptIcon::None, PromptButtons::Ok);
        return;
    }
    // Symbols are split on spaces with empties dropped, so repeated spaces are harmless. Existing
    // files are overwritten only when the setting is exactly 1.
    AddRequest request{directory, Split(text, ' ', false), {}, settings_.onOverwrite == 1};
    // Names are split on commas with empties kept, so "X,,Z" yields three names, the middle one
    // empty.
    if (!names_.empty()) request.names = Split(UpperCase(names_), ',', true);
    if (!FitNames(prompt, request)) return;

    WaitCursor wait;
    if (!OpenForAdding(prompt, doc_.GetClock(), directory)) return;
    // The main window, not this dialog, is disabled while the progress window runs.
    ProgressWnd progress(store_, parentWidget() ? parentWidget()->window() : nullptr);
    // Progress runs from 0 to the text's length. Each symbol advances by its length plus one for
    // its separating space, so "IBM MSFT" (8 characters) advances by 4 and then 5.
    const bool showsProgress = text.size() > kProgressThreshold;
    if (showsProgress) {
        progress.OpenProgressWindow(this, QStringLiteral("Adding securities ..."), true);
        progress.MakeModal(QStringLiteral("Adding securities ..."), true);
        progress.SetLayout(0, 250);
        progress.SetBounds(0, static_cast<int>(text.size()), 1);
    }
    ListRowsListener rows(list_);
    // Called after each symbol with its index. Returning false stops AddSecurities, which happens
    // only when the user cancels a visible progress window.
    const auto afterEach = [&](std::size_t i) {
        if (!showsProgress) return true;
        progress.SetAdvance(static_cast<int>(request.symbols[i].size()) + 1);
        progress.Advance();
        progress.PumpPendingMessages(true);
        if (!progress.IsCancelled()) return true;
        (void)prompt.Show("Update is cancelled", kAppCaption, PromptIcon::None, PromptButtons::Ok);
        return false;
    };
    const AddOutcome outcome =
        AddSecurities(prompt, doc_.GetClock(), request,
                      SameFolder(directory, current) ? &rows : nullptr, afterEach);
    if (outcome == AddOutcome::Cancelled) return;  // the dialog stays open
    progress.CloseProgressWindow();
    accept();
}

std::string DlgNewSecurity::OutputDirectory() const {
    // Surrounding spaces are trimmed, so a blank field counts as empty and triggers the "Enter
    // full directory path." prompt.
    return outputDirectory_->text().trimmed().toStdString();
}

}  // namespace corvane
