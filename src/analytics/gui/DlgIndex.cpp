/*
 * Builds the Index dialog: a summary of the selection read once at construction, three weighting
 * radios, and Calculate and Cancel buttons. Calculate builds a FetchSession over the injected HTTP
 * client and runs CalculateIndex behind a modal progress window and the wait cursor, with the
 * chosen weighting. It then records the outcome and decides whether the dialog closes or stays
 * open for another try.
 */
#include "analytics/gui/DlgIndex.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "download/FetchSession.h"
#include "ui/gui/ProgressWnd.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {
namespace {

QLabel* InfoLabel(QWidget* parent, const std::string& text, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// selection_ reads through context_ in the initializer list; this works only because context_ is
// declared before selection_ in the class, so reordering those fields would break it.
DlgIndex::DlgIndex(AnalyticsContext context, IndexServices services, QWidget* parent)
    : QDialog(parent),
      context_(std::move(context)),
      services_(std::move(services)),
      selection_(ReadIndexSelection(context_.readSelection())) {
    setWindowTitle(QStringLiteral("Index"));
    setObjectName(QStringLiteral("indexDialog"));
    auto* info = new QGroupBox(QStringLiteral("Selection"), this);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(InfoLabel(info, selection_.countText, "selectedCount"));
    infoLayout->addWidget(InfoLabel(info, selection_.firstDateText, "firstAvailable"));
    infoLayout->addWidget(InfoLabel(info, selection_.lastDateText, "lastAvailable"));

    equal_ = new QRadioButton(QStringLiteral("Equally weighted"), this);
    capitalization_ = new QRadioButton(QStringLiteral("Capitalization weighted"), this);
    volume_ = new QRadioButton(QStringLiteral("Volume weighted"), this);
    equal_->setObjectName(QStringLiteral("equalWeighted"));
    capitalization_->setObjectName(QStringLiteral("capitalizationWeighted"));
    volume_->setObjectName(QStringLiteral("volumeWeighted"));
    // Equal starts checked, and Type falls back to it as well.
    equal_->setChecked(true);
    auto* types = new QGroupBox(QStringLiteral("Index type"), this);
    auto* typesLayout = new QVBoxLayout(types);
    for (QRadioButton* radio : {equal_, capitalization_, volume_}) typesLayout->addWidget(radio);

    calculate_ = new QPushButton(QStringLiteral("Calculate"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    calculate_->setObjectName(QStringLiteral("calculateButton"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    calculate_->setDefault(true);
    connect(calculate_, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(calculate_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(types);
    layout->addLayout(buttons);
}

// Capitalization is tested first, then Volume; anything else counts as Equal.
IndexType DlgIndex::Type() const {
    if (capitalization_->isChecked()) return IndexType::Capitalization;
    if (volume_->isChecked()) return IndexType::Volume;
    return IndexType::Equal;
}

void DlgIndex::OnCalculate() {
    // A fresh session is made for each run, with the retry pause taken from the services.
    FetchSession session{services_.http, context_.prompt};
    session.retryPauseMs = services_.retryPauseMs;
    ProgressWnd progress(context_.store, context_.mainWindow);
    const QString title = QStringLiteral("Creating index ... ");
    progress.OpenProgressWindow(this, title, true);
    progress.MakeModal(title, true);
    progress.SetLayout(4, 250);
    IndexOutcome outcome;
    {
        const WaitCursor wait;
        outcome = CalculateIndex({context_.directory, selection_, Type(), services_.quoteUrl,
                                  services_.requestsInFlight},
                                 session, context_.clock, context_.pump, progress.AsProgress());
    }
    progress.CloseProgressWindow();
    // The outcome is recorded before the switch, so Outcome() reports it even when the dialog
    // stays open.
    outcome_ = outcome;
    switch (outcome) {
        // Cancelled is handled the same way as Written: the list is reloaded, the download signal
        // plays if one is set, and the dialog is accepted.
        case IndexOutcome::Written:
        case IndexOutcome::Cancelled:
            context_.reloadList();
            if (services_.playDownloadSignal) services_.playDownloadSignal();
            accept();
            return;
        // This outcome closes the dialog without reloading the list or playing the signal.
        case IndexOutcome::NotADataDirectory:
            accept();
            return;
        default:
            // Nothing was calculated; the message has been shown and the
            // dialog stays open for another choice.
            return;
    }
}

}  // namespace corvane
