/*
 * Runs the "Convert to ASCII" dialog, which collects a space-separated symbol list and an output
 * directory and hands both to an AsciiConverter along with the dialog's copy of the conversion
 * options. The Options button edits the application's record through DlgOptions and then refreshes
 * that copy from it. Convert drops symbols that have no Latin-1 form and lets CheckOutput stop the
 * run while the dialog stays open. It then converts under a wait cursor and closes the dialog,
 * keeping the count for Converted().
 */
#include "export/gui/DlgConvert.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "export/AsciiConverter.h"
#include "export/gui/DlgOptions.h"
#include "platform/qt/Latin1Text.h"

namespace corvane {

namespace {

// The wait cursor while a run lasts. The explorer's own WaitCursor lives in
// a layer above this one.
class BusyCursor {
public:
    // Qt stacks override cursors, so each push in the constructor is undone by exactly one pop in
    // the destructor. Copying is deleted so that one pop cannot happen twice.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Paths are not store text: they go in the file system's own encoding.
QString PathText(const std::filesystem::path& path) {
    // decodeName and encodeName use the local 8-bit file name encoding, so a path makes the round
    // trip through the line edit unchanged.
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path TextPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// QFileDialog returns an empty string when cancelled, which OnBrowse treats as no choice.
QString ChooseWithFileDialog(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select a directory for converted files."), start,
        QFileDialog::ShowDirsOnly);
}

}  // namespace

DlgConvert::DlgConvert(Prompt& prompt, SettingsStore& store, ConversionOptions& current,
                       const std::string& symbols,
                       std::function<void(const QString& topic)> openHelp, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      store_(store),
      current_(current),
      options_(current),
      openHelp_(std::move(openHelp)),
      chooseDirectory_(ChooseWithFileDialog),
      symbols_(new QLineEdit(FromLatin1(symbols), this)),
      outputDirectory_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dlgConvert"));
    setWindowTitle(QStringLiteral("Convert to ASCII"));
    symbols_->setObjectName(QStringLiteral("securitySymbol"));
    symbols_->setMinimumWidth(320);
    outputDirectory_->setObjectName(QStringLiteral("outputDirectory"));
    std::error_code error;
    // On failure current_path reports through the error code and returns an empty path, so the
    // edit then starts empty instead of the constructor throwing.
    outputDirectory_->setText(PathText(std::filesystem::current_path(error)));

    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    // With autoDefault off, focus on Browse, Options or Close never makes them answer Return.
    browse->setAutoDefault(false);
    auto* options = new QPushButton(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("optionsButton"));
    options->setAutoDefault(false);
    // The default button: Return in either edit converts.
    auto* convert = new QPushButton(QStringLiteral("Convert"), this);
    convert->setObjectName(QStringLiteral("convertButton"));
    convert->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);

    auto* symbolLabel = new QLabel(QStringLiteral("Security Symbol:"), this);
    symbolLabel->setBuddy(symbols_);
    auto* directoryLabel = new QLabel(QStringLiteral("Output Directory:"), this);
    directoryLabel->setBuddy(outputDirectory_);
    auto* fields = new QGridLayout;
    fields->addWidget(symbolLabel, 0, 0);
    fields->addWidget(symbols_, 0, 1, 1, 2);
    fields->addWidget(directoryLabel, 1, 0);
    fields->addWidget(outputDirectory_, 1, 1);
    fields->addWidget(browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(options);
    buttons->addStretch();
    buttons->addWidget(convert);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &DlgConvert::OnBrowse);
    connect(options, &QPushButton::clicked, this, &DlgConvert::OnOptions);
    connect(convert, &QPushButton::clicked, this, &DlgConvert::OnConvert);
    // Close rejects without touching converted_, so Converted() keeps the previous run's count.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void DlgConvert::OnBrowse() {
    const QString chosen = chooseDirectory_(this, outputDirectory_->text());
    // An empty answer leaves the edit as it was. A chosen folder is shown with the platform's
    // native separators.
    if (!chosen.isEmpty()) outputDirectory_->setText(QDir::toNativeSeparators(chosen));
}

void DlgConvert::OnOptions() {
    DlgOptions dialog(current_, store_, prompt_, openHelp_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Writing through current_ changes the application's record. options_ follows it so the next
    // run uses the accepted options.
    current_ = dialog.Options();
    options_ = current_;
}

void DlgConvert::OnConvert() {
    // Each token keeps its place, empty ones between two spaces too; only a
    // symbol without a Latin-1 form leaves the run.
    QStringList kept;
    bool refused = false;
    // split keeps empty parts, so " AB CD" gives "", "AB" and "CD", and rejoining restores " AB
    // CD".
    for (const QString& token : symbols_->text().split(u' ')) {
        if (ToLatin1(token)) {
            kept.append(token);
            continue;
        }
        // The message shows the token through QString::toLatin1, which replaces characters outside
        // Latin-1 with '?'.
        refused = true;
        (void)prompt_.Show("Can not convert security \"" + token.toLatin1().toStdString() +
                               "\": its symbol holds characters other than Latin-1.",
                           kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    }
    // Every kept token converted in the loop, so the joined text converts too and the optional
    // holds a value.
    const std::string symbols = *ToLatin1(kept.join(u' '));
    // Stops only when a refusal left nothing but spaces. A blank line typed with no refusal still
    // goes to the converter.
    if (refused && symbols.find_first_not_of(' ') == std::string::npos) return;

    const std::filesystem::path output = TextPath(outputDirectory_->text().trimmed());
    AsciiConverter converter(prompt_);
    // CheckOutput shows its own message. Returning here keeps the dialog open with nothing
    // written.
    if (converter.CheckOutput(output, options_) != Result::Ok) return;
    {
        // The scope ends before accept(), so the normal cursor is back when the dialog closes.
        BusyCursor busy;
        std::error_code error;
        // Convert adds the extension's dot and the default single file name to options_, so
        // Options() shows the values the run used. The source is the process's current directory,
        // and an empty path if that cannot be read.
        converted_ =
            converter.Convert(std::filesystem::current_path(error), symbols, output, options_);
    }
    // Closes after every run that passed CheckOutput, including one that converted nothing.
    accept();
}

}  // namespace corvane
