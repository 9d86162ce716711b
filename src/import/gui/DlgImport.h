#pragma once

#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "import/AsciiImport.h"
#include "import/ColumnMap.h"
#include "import/ImportOptions.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace corvane {

// "Import from ASCII": text files into the current data directory. Shows the
// first rows of the first file with the columns as the import reads them,
// each column's field in a drop-down to set where detection is wrong, and
// the date format, separator, periodicity and lines to skip.
class DlgImport : public QDialog {
public:
    // Asks for files (folder false) or a folder; an empty answer is a cancel.
    using FileChooser = std::function<QStringList(QWidget* parent, bool folder)>;
    // Runs the import of the files into the current directory (under the
    // progress window) and gives what came of it.
    using ImportRunner = std::function<ImportSummary(const std::vector<std::filesystem::path>&,
                                                     const ImportOptions&)>;

    // `prompt` and `store` (for the saved layouts) must outlive the dialog.
    DlgImport(Prompt& prompt, SettingsStore& store, ImportRunner run,
              std::function<void(const QString& topic)> openHelp, QWidget* parent = nullptr);

    // Replaces the system's file chooser (tests answer it).
    void SetFileChooser(FileChooser chooser) { choose_ = std::move(chooser); }
    // Files, or one folder, to import; the preview follows.
    void SetFiles(const QStringList& paths);

    // The options as the controls give them.
    ImportOptions Options() const;
    // Imports, shows the summary and closes; with no file chosen, asks for one.
    void OnImport();
    // Saves the controls' layout under the typed name; an empty name is asked for.
    void OnSaveLayout();

private:
    void Choose(bool folder);
    void Preview();
    void ShowColumns(std::size_t count, const std::vector<std::string>& header,
                     const ColumnMap& columns);
    void OnFieldChosen();
    void ListLayouts();
    // Sets the controls to a saved layout.
    void ShowLayout(const ImportOptions& options);

    Prompt& prompt_;
    SettingsStore& store_;
    ImportRunner run_;
    FileChooser choose_;
    std::vector<std::filesystem::path> files_;
    std::string chosenColumns_;  // the drop-downs' map, once the user has set one
    bool fieldsChosen_ = false;
    QLineEdit* filesEdit_;
    QTableWidget* preview_;
    QLabel* problem_;
    QComboBox* dateFormat_;
    QComboBox* separator_;
    QComboBox* periodicity_;
    QSpinBox* skipLines_;
    QCheckBox* adjusted_;
    std::vector<QComboBox*> fields_;
    QComboBox* layouts_;
    QLineEdit* layoutName_;
};

// What the summary box says of an import.
std::string ImportSummaryText(const ImportSummary& summary);

}  // namespace corvane
