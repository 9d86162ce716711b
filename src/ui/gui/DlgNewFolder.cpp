/*
 * A dialog that makes one new folder inside the current directory. The directory is captured when
 * the dialog opens and shown read-only, so the parent used by OnAdd is fixed at that moment. OnAdd
 * checks the name, creates the folder and then either lets the tree select it or makes it current
 * itself. The dialog closes only once the folder exists.
 */
#include "ui/gui/DlgNewFolder.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "platform/Prompt.h"
#include "ui/TransferText.h"
#include "ui/gui/CLeftTreeView.h"
#include "ui/gui/CRightListView.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Every message here is informational: an Ok button, no icon, and the answer is ignored.
void Tell(Prompt& prompt, const std::string& text) {
    (void)prompt.Show(text, kAppCaption, PromptIcon::None, PromptButtons::Ok);
}

}  // namespace

DlgNewFolder::DlgNewFolder(Prompt& prompt, CLeftTreeView& tree, CRightListView& list,
                           QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      tree_(tree),
      list_(list),
      name_(new QLineEdit(this)),
      parentDirectory_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dlgNewFolder"));
    setWindowTitle(QStringLiteral("Add New Folder"));
    name_->setObjectName(QStringLiteral("folderName"));
    parentDirectory_->setObjectName(QStringLiteral("parentDirectory"));
    parentDirectory_->setReadOnly(true);
    std::error_code error;
    // When the current directory cannot be read, the error is swallowed and the field is left
    // empty, so a folder would then be made relative to the process's working path.
    parentDirectory_->setText(QString::fromStdString(fs::current_path(error).string()));
    parentDirectory_->setMinimumWidth(320);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("addButton"));
    add->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(add, &QPushButton::clicked, this, &DlgNewFolder::OnAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Directory &name:"), name_);
    form->addRow(QStringLiteral("Parent directory:"), parentDirectory_);
    form->addRow(buttons);
}

void DlgNewFolder::OnAdd() {
    const std::string name = name_->text().trimmed().toStdString();
    if (name.empty()) {
        Tell(prompt_, "Enter a new folder name.");
        return;
    }
    // The parent comes from the read-only field, which is the directory current when the dialog
    // opened, not whatever is current now.
    const fs::path folder = fs::path(parentDirectory_->text().toStdString()) / name;
    std::error_code error;
    // A name with a separator would reach outside the current folder.
    if (name.find('/') != std::string::npos || name == "." || name == ".." ||
        !fs::create_directory(folder, error)) {
        // create_directory returns false for a name that already exists, so a duplicate gets this
        // same message rather than succeeding.
        Tell(prompt_, "Folder was not created.");
        return;
    }
    if (!tree_.SelectNewSubfolder(name)) {
        // No folder of the tree is current: the new one is current all the same.
        fs::current_path(folder, error);
        // The folder was just created and is empty, so the list is cleared rather than reread.
        list_.RemoveAllRows();
    }
    accept();
}

}  // namespace corvane
