/*
 * Shows the two shutdown flags as check boxes loaded from the settings, and emits Changed on any
 * toggle. Apply stores each flag as 1 or 0 and saves both through the store.
 */
#include "app/gui/DlgShutdown.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace corvane {

DlgShutdown::DlgShutdown(SheetServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      shutMinimize_(new QCheckBox(QStringLiteral("Minimize to system tray"), this)),
      afterDownload_(new QCheckBox(QStringLiteral("Shut down after download"), this)) {
    setObjectName(QStringLiteral("dlgShutdown"));
    shutMinimize_->setObjectName(QStringLiteral("shutMinimize"));
    afterDownload_->setObjectName(QStringLiteral("afterDownload"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shutMinimize_);
    layout->addWidget(afterDownload_);
    layout->addStretch();
    // Any non-zero stored value counts as checked.
    shutMinimize_->setChecked(services_.settings.shutMinimize != 0);
    afterDownload_->setChecked(services_.settings.afterDownload != 0);
    // Each toggle is forwarded straight to Changed, so there is no intermediate state to keep.
    for (QCheckBox* box : {shutMinimize_, afterDownload_})
        connect(box, &QCheckBox::toggled, this, &DlgShutdown::Changed);
}

void DlgShutdown::Apply() {
    services_.settings.shutMinimize = shutMinimize_->isChecked() ? 1 : 0;
    services_.settings.afterDownload = afterDownload_->isChecked() ? 1 : 0;
    SaveShutdownSettings(services_.store, services_.settings);
}

}  // namespace corvane
