/*
 * Builds the settings dialog from five pages that share one SheetServices, and decides which pages
 * write their working copies back, and when. A Changed signal from any page enables Apply, and
 * showing a tab marks its page in shown_. Apply writes only the pages marked so far, in page
 * order; OK writes all five in a fixed order that starts with Scheduler. Both then flush the store
 * once and warn if that fails. Cancel goes straight to QDialog::reject, so nothing is written that
 * was not applied before.
 */
#include "app/gui/SettingsSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui/DlgAlerts.h"
#include "app/gui/DlgDataSource.h"
#include "app/gui/DlgScheduler.h"
#include "app/gui/DlgShutdown.h"
#include "app/gui/DlgStartup.h"

namespace corvane {

SettingsSheet::SettingsSheet(SheetServices services, int firstPage, QWidget* parent)
    : QDialog(parent),
      services_(services),
      tabs_(new QTabWidget(this)),
      startup_(new DlgStartup(services)),
      shutdown_(new DlgShutdown(services)),
      scheduler_(new DlgScheduler(services)),
      alerts_(new DlgAlerts(services)),
      dataSource_(new DlgDataSource(services)),
      buttons_(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)),
      apply_(buttons_->button(QDialogButtonBox::Apply)) {
    setObjectName(QStringLiteral("settingsSheet"));
    setWindowTitle(QStringLiteral("Corvane Settings"));
    tabs_->setObjectName(QStringLiteral("settingsPages"));
    tabs_->addTab(startup_, QStringLiteral(" Startup     "));
    tabs_->addTab(shutdown_, QStringLiteral(" Shutdown "));
    tabs_->addTab(scheduler_, QStringLiteral(" Scheduler "));
    tabs_->addTab(alerts_, QStringLiteral(" Alerts       "));
    tabs_->addTab(dataSource_, QStringLiteral(" Data Source "));
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    apply_->setObjectName(QStringLiteral("applyButton"));
    apply_->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);

    const auto changed = [this] { apply_->setEnabled(true); };
    connect(startup_, &DlgStartup::Changed, this, changed);
    connect(shutdown_, &DlgShutdown::Changed, this, changed);
    connect(scheduler_, &DlgScheduler::Changed, this, changed);
    connect(alerts_, &DlgAlerts::Changed, this, changed);
    connect(dataSource_, &DlgDataSource::Changed, this, changed);
    // Tabs are added in Page order, so a tab index is also a Page value and an index into shown_;
    // -1, sent when no tab is current, is skipped.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0) shown_[static_cast<std::size_t>(page)] = true;
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &SettingsSheet::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &SettingsSheet::reject);
    connect(apply_, &QPushButton::clicked, this, &SettingsSheet::OnApply);

    // Reading currentIndex back marks the tab that really became current; currentChanged does not
    // fire when firstPage is the tab that was already current.
    tabs_->setCurrentIndex(firstPage);
    shown_[static_cast<std::size_t>(tabs_->currentIndex())] = true;
    resize(560, 480);
}

// A value outside the five pages does nothing.
void SettingsSheet::ApplyPage(int page) {
    switch (page) {
        case kStartupPage:
            (void)startup_->Apply();  // tells of an autostart entry it could not write
            break;
        case kShutdownPage:
            shutdown_->Apply();
            break;
        case kSchedulerPage:
            scheduler_->Apply();
            break;
        case kAlertsPage:
            alerts_->Apply();
            break;
        case kDataSourcePage:
            dataSource_->Apply();
            break;
    }
}

// shown_ is never cleared, so a page shown once is written again at every later Apply.
void SettingsSheet::OnApply() {
    for (int page = kStartupPage; page <= kDataSourcePage; ++page)
        if (shown_[static_cast<std::size_t>(page)]) ApplyPage(page);
    if (!services_.store.Flush()) TellUnsaved();
    // Apply is disabled even after a failed flush; the warning has already been shown.
    apply_->setEnabled(false);
}

void SettingsSheet::accept() {
    // Every page, shown or not, in the order the tasks come first.
    for (int page : {kSchedulerPage, kShutdownPage, kStartupPage, kAlertsPage, kDataSourcePage})
        ApplyPage(page);
    // The dialog closes even when the flush fails, after the warning.
    if (!services_.store.Flush()) TellUnsaved();
    QDialog::accept();
}

void SettingsSheet::TellUnsaved() {
    (void)services_.prompt.Show(
        "The settings could not be saved: the settings file cannot be written. They apply "
        "until Corvane ends.",
        kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

}  // namespace corvane
