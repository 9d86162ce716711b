/*
 * Asks for a preset name and, on OK, stores the options record it was given under that name
 * through SavePreset, with every refusal shown through the prompt. The record is copied into the
 * dialog when it is built, so the preset holds the options as they were at that moment. Cancel
 * rejects without writing anything.
 */
#include "export/gui/DlgSaveOption.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/Latin1Text.h"

namespace corvane {

DlgSaveOption::DlgSaveOption(SettingsStore& store, Prompt& prompt, const ConversionOptions& options,
                             QWidget* parent)
    : QDialog(parent),
      store_(store),
      prompt_(prompt),
      options_(options),
      name_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dlgSaveOption"));
    setWindowTitle(QStringLiteral("Custom Conversion Option"));
    name_->setObjectName(QStringLiteral("optionName"));
    name_->setMinimumWidth(240);

    auto* group = new QGroupBox(QStringLiteral("Custom option name"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(name_);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &DlgSaveOption::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DlgSaveOption::OnOk() {
    // ToLatin1 gives nothing when the text has a character outside Latin-1, which stops the save
    // before the store is touched.
    const auto name = ToLatin1(name_->text());
    if (!name) {
        (void)prompt_.Show("The name of a conversion option takes Latin-1 characters only.",
                           kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    // Any result other than Ok from SavePreset is shown as the request for a name, and the dialog
    // stays open for another try.
    if (SavePreset(store_, *name, options_) != Result::Ok) {
        (void)prompt_.Show("Please enter the name of your conversion option.", kAppCaption,
                           PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    accept();
}

}  // namespace corvane
