#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "ui/ExplorerSettings.h"
#include "ui/gui/CCorvaneDoc.h"

class QLineEdit;
class QPushButton;

namespace corvane {

class CRightListView;
class SettingsStore;

// "Add New Security": adds the typed (or listed) symbols as daily securities
// of the output directory, the current directory unless the user picks
// another.
class DlgNewSecurity : public QDialog {
public:
    // Opens the lists; true with the picked symbols and names on OK.
    using ListPicker = std::function<bool(std::string& symbols, std::string& names)>;

    DlgNewSecurity(CCorvaneDoc& doc, ExplorerSettings& settings, SettingsStore& store,
                   CRightListView& list, ListPicker pickFromLists, QWidget* parent = nullptr);

    void SetNames(const std::string& names) { names_ = names; }
    void OnLists();
    void OnBrowse();
    void OnAdd();
    // The folder the securities were added to, as typed.
    std::string OutputDirectory() const;

private:
    CCorvaneDoc& doc_;
    ExplorerSettings& settings_;
    SettingsStore& store_;
    CRightListView& list_;
    ListPicker pickFromLists_;
    QLineEdit* symbols_;
    QLineEdit* outputDirectory_;
    std::string names_;
};

}  // namespace corvane
