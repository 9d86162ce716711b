/*
 * Runs the batch-download dialog. A scan of folder roots fills the dialog's BatchTable, and the
 * list widget mirrors that table with one checkable row per filled slot. Tick changes flow back
 * into the slots through itemChanged. While scanning, a modal progress window is driven through
 * ProgressDisplay, which the scan polls for cancellation. Afterwards the last saved ticks are laid
 * over the results and the list is rebuilt. The start folder is stored when chosen; the ticks are
 * stored only on OK.
 */
#include "app/gui/DlgBatch.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/Latin1Text.h"
#include "ui/gui/ProgressWnd.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {

// The scan's progress in the progress window, with its Cancel and Escape.
// Pending input is let through every few milliseconds, not at every folder:
// a home folder holds tens of thousands of them.
class DlgBatch::ProgressDisplay : public ScanDisplay {
public:
    // Holds a reference, so the progress window must outlive the display, as the block in Scan
    // arranges.
    explicit ProgressDisplay(ProgressWnd& window) : window_(window) {}
    void StartRoot(const std::string& title) override {
        window_.SetStoredTitle(QString::fromStdString(title));
        window_.SetBounds(0, 0, 1);  // no measure of a folder tree: a busy bar
    }
    // Only records the folder and count; they reach the screen the next time Cancelled gets past
    // its throttle.
    void ShowFolder(const std::string& folder, int found) override {
        folder_ = QString::fromStdString(folder);
        found_ = found;
    }
    bool Cancelled() override {
        // Within 30 ms of the last pump only the cancel flag is read. The first call always pumps,
        // because the timer has not been started yet.
        if (sincePump_.isValid() && sincePump_.elapsed() < 30) return window_.IsCancelled();
        sincePump_.start();
        // The message reads, for example, "/home/u/data\n1 data directory found", and
        // "directories" for any other count, 0 included.
        window_.SetMessage(folder_ + u'\n' + QString::number(found_) +
                           (found_ == 1 ? QStringLiteral(" data directory found")
                                        : QStringLiteral(" data directories found")));
        window_.PumpPendingMessages(true);
        return window_.IsCancelled();
    }

private:
    ProgressWnd& window_;
    QElapsedTimer sincePump_;
    QString folder_;
    int found_ = 0;
};

DlgBatch::DlgBatch(Prompt& prompt, SettingsStore& store, QWidget* mainWindow,
                   std::function<void()> playDownloadSignal, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      store_(store),
      mainWindow_(mainWindow),
      playDownloadSignal_(std::move(playDownloadSignal)),
      list_(new QListWidget(this)),
      path_(new QLabel(this)),
      count_(new QLabel(this)),
      symbols_(new QLabel(this)) {
    setObjectName(QStringLiteral("dlgBatch"));
    setWindowTitle(QStringLiteral("Batch Download"));
    list_->setObjectName(QStringLiteral("batchList"));
    path_->setObjectName(QStringLiteral("infoPath"));
    count_->setObjectName(QStringLiteral("infoCount"));
    symbols_->setObjectName(QStringLiteral("infoSymbols"));
    symbols_->setWordWrap(true);
    for (QLabel* label : {path_, count_, symbols_}) label->setTextFormat(Qt::PlainText);
    // Room for the five lines of 40 characters of a path.
    path_->setMinimumHeight(path_->fontMetrics().lineSpacing() * 5);
    path_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    symbols_->setMinimumWidth(path_->fontMetrics().horizontalAdvance(QString(44, u'W')));
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click anywhere on the row flips its tick; the change then reaches the table through
        // itemChanged.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ShowInfo(row); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        // Rows outside the filled part of the table are ignored, so only scanned slots are
        // written.
        if (row >= 0 && row < table_.filled)
            table_.slots[static_cast<std::size_t>(row)].selected =
                item->checkState() == Qt::Checked;
    });

    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto* deselectAll = new QPushButton(QStringLiteral("Deselect All"), this);
    selectAll->setObjectName(QStringLiteral("selectAll"));
    deselectAll->setObjectName(QStringLiteral("deselectAll"));
    auto* scanFolder = new QPushButton(QStringLiteral("Scan Folder..."), this);
    scanFolder->setObjectName(QStringLiteral("scanFolder"));
    connect(scanFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    buttons->addButton(selectAll, QDialogButtonBox::ActionRole);
    buttons->addButton(deselectAll, QDialogButtonBox::ActionRole);
    buttons->addButton(scanFolder, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    auto* infoLayout = new QVBoxLayout(info);
    for (QLabel* label : {path_, count_, symbols_}) infoLayout->addWidget(label);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addWidget(info, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

ScanEnd DlgBatch::ScanWhereLastChosen() {
    // Wraps the single start folder, or the home folder, in a one-element list of roots.
    return Scan({BatchScanStart(store_, QDir::homePath().toStdString())});
}

void DlgBatch::ChooseFolder() {
    const QString start =
        QString::fromStdString(BatchScanStart(store_, QDir::homePath().toStdString()).string());
    // An empty result means the user cancelled; nothing is then saved or scanned.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Choose a folder or volume to scan"), start);
    if (folder.isEmpty()) return;
    // The folder is saved before the scan, so ScanWhereLastChosen starts here next time even if
    // this scan is cancelled.
    SaveBatchScanFolder(store_, folder.toStdString());
    (void)Scan({folder.toStdString()});
}

void DlgBatch::accept() {
    // Ticks are stored only here; Cancel leaves the stored choice as it was.
    SaveBatchChoice(store_, table_);
    QDialog::accept();
}

ScanEnd DlgBatch::Scan(const std::vector<std::filesystem::path>& roots) {
    ScanEnd end;
    {
        const WaitCursor wait;
        ProgressWnd progress(store_, mainWindow_);
        const QString title = QStringLiteral("Scanning ... ");
        progress.MakeModal(title, true);
        progress.SetLayout(4, 250);
        ProgressDisplay display(progress);
        // table_ is filled afresh from the roots while display is polled for progress and
        // cancellation.
        end = ScanFolders(roots, table_, display, prompt_);
        // The ticks stored at the last OK are laid over the fresh results, so a rescan shows the
        // earlier choice.
        ApplyLastChoice(table_, LoadBatchChoice(store_));
        progress.HideProgress();
        progress.CloseProgressWindow();
    }
    // The download signal doubles as the end-of-scan sound.
    if (playDownloadSignal_) playDownloadSignal_();
    Fill();
    return end;
}

void DlgBatch::Fill() {
    // Blocking the list keeps clear and setCheckState from firing itemChanged back into table_
    // while the rows are rebuilt.
    const QSignalBlocker block(list_);
    list_->clear();
    for (int i = 0; i < table_.filled; ++i) {
        const BatchEntry& entry = table_.slots[static_cast<std::size_t>(i)];
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.selected ? Qt::Checked : Qt::Unchecked);
    }
    // With an empty table, currentRow stays -1 and ShowInfo clears the info labels.
    if (table_.filled > 0) list_->setCurrentRow(0);
    ShowInfo(list_->currentRow());
}

void DlgBatch::ShowInfo(int row) {
    // Covers the -1 of an empty list as well as rows beyond the filled slots.
    if (row < 0 || row >= table_.filled) {
        for (QLabel* label : {path_, count_, symbols_}) label->clear();
        return;
    }
    const BatchEntry& entry = table_.slots[static_cast<std::size_t>(row)];
    path_->setText(QString::fromStdString(FullPathInfo(entry.path)));
    count_->setText(QStringLiteral("Number of symbols: ") + QString::number(entry.count));
    // The symbols text is converted as Latin-1, one byte to a character.
    symbols_->setText(FromLatin1(SymbolsInfo(entry.symbols)));
}

void DlgBatch::SetAllTicks(bool ticked) {
    // Signals are not blocked here, so each item's itemChanged updates its table slot as well.
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace corvane
