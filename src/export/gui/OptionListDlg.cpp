/*
 * Lists the preset names read from the store and, on OK or a double-click, loads the chosen preset
 * into loaded_ before accepting. The store is only read here. Only OnOk fills loaded_, and it
 * stays empty when no row is current.
 */
#include "export/gui/OptionListDlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/Latin1Text.h"

namespace corvane {

OptionListDlg::OptionListDlg(const SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("optionListDlg"));
    setWindowTitle(QStringLiteral("Preset Conversion Options"));
    list_->setObjectName(QStringLiteral("presetList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Alphabetical as people read it: "alpha" before "Beta".
    QStringList names;
    for (const std::string& name : PresetNames(store_)) names.append(FromLatin1(name));
    // The sort is stable, so names equal but for case, such as "Gold" and "gold", keep the order
    // PresetNames gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    list_->addItems(names);
    // With the first row selected, OK with no click loads the top preset. An empty store leaves no
    // current item.
    if (list_->count() > 0) list_->setCurrentRow(0);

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
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &OptionListDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click goes through OnOk as well, so it loads and accepts just as the button does.
    connect(list_, &QListWidget::itemDoubleClicked, this, &OptionListDlg::OnOk);
}

void OptionListDlg::OnOk() {
    if (const QListWidgetItem* item = list_->currentItem()) {
        // The names came from Latin-1 text, so the way back is exact.
        if (const auto name = ToLatin1(item->text())) loaded_ = LoadPreset(store_, *name);
    }
    accept();
}

}  // namespace corvane
