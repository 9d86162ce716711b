#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/BatchScan.h"
#include "download/BatchTable.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace corvane {

// "Batch Download": the data directories found under the user's home folder
// (or the folder last chosen with "Scan Folder..."), ticked for a download of
// all their securities as the user ticked them last time. The dialog works
// on its own table; the caller takes it only when the user presses OK, which
// also keeps the choice.
class DlgBatch : public QDialog {
public:
    // `mainWindow` is disabled while the scan's progress window runs.
    DlgBatch(Prompt& prompt, SettingsStore& store, QWidget* mainWindow,
             std::function<void()> playDownloadSignal, QWidget* parent = nullptr);

    // Scans the roots afresh into the dialog's table and lists what it found.
    ScanEnd Scan(const std::vector<std::filesystem::path>& roots);
    // Scans where the last batch scanned, or the home folder.
    ScanEnd ScanWhereLastChosen();
    const BatchTable& Table() const { return table_; }
    QListWidget& List() const { return *list_; }

private:
    class ProgressDisplay;

    void Fill();
    void ShowInfo(int row);
    void SetAllTicks(bool ticked);
    void ChooseFolder();
    void accept() override;

    Prompt& prompt_;
    SettingsStore& store_;
    QWidget* mainWindow_;
    std::function<void()> playDownloadSignal_;
    BatchTable table_;
    QListWidget* list_;
    QLabel* path_;
    QLabel* count_;
    QLabel* symbols_;
};

}  // namespace corvane
