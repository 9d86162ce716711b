/*
 * Lets the user choose where quotes come from and how many requests a download keeps in flight,
 * and test that choice. Radio buttons built from kSources carry the DataSource value as their
 * group id, so the checked id converts straight back into a choice. The address box is enabled
 * only for Own. Apply writes the request count and the source to the settings store, and calls
 * dataSourceChanged only when the source really changed. OnTest applies the page first and then
 * asks the history service now stored.
 */
#include "app/gui/DlgDataSource.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/gui/WaitCursor.h"

namespace corvane {
namespace {

struct SourceText {
    DataSource source;
    const char* title;
    const char* name;
    const char* explanation;
};

// This order is the order of the radio buttons on the page; the Own entry also places the address
// box right after its explanation.
constexpr SourceText kSources[] = {
    {DataSource::Live, "Live quotes", "liveSource",
     "Daily, weekly and monthly history of stocks, indices, ETFs and currency pairs from "
     "Yahoo Finance, fetched by Corvane's own gateway. Needs an internet connection."},
    {DataSource::Demo, "Demo history", "demoSource",
     "Real historical prices of MSFT, AAPL, FB, GOOG, MCD, SPY, TSLA, ^GSPC, the currency "
     "pair EURGBP and forty Milan stocks such as A2A.MI, shifted by whole weeks so that they "
     "end in the week before today: not today's market. Needs no network; for trying Corvane "
     "out."},
    {DataSource::Own, "My own service:", "ownSource",
     "A quote service of your own that answers as Corvane's gateway does, at this address."},
};

}  // namespace

DlgDataSource::DlgDataSource(SheetServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      source_(new QButtonGroup(this)),
      ownUrl_(new QLineEdit(this)),
      test_(new QPushButton(QStringLiteral("Test"), this)),
      testResult_(new QLabel(this)),
      requestsInFlight_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("dlgDataSource"));
    ownUrl_->setObjectName(QStringLiteral("ownUrl"));
    ownUrl_->setPlaceholderText(QStringLiteral("http://quotes.example.com:8470"));
    test_->setObjectName(QStringLiteral("testSource"));
    testResult_->setObjectName(QStringLiteral("testResult"));
    testResult_->setWordWrap(true);
    testResult_->setTextFormat(Qt::PlainText);

    auto* box = new QGroupBox(QStringLiteral("Quotes come from"), this);
    auto* boxLayout = new QVBoxLayout(box);
    for (const SourceText& text : kSources) {
        auto* radio = new QRadioButton(QString::fromLatin1(text.title), box);
        radio->setObjectName(QString::fromLatin1(text.name));
        source_->addButton(radio, static_cast<int>(text.source));
        auto* explanation = new QLabel(QString::fromLatin1(text.explanation), box);
        explanation->setWordWrap(true);
        explanation->setIndent(20);
        boxLayout->addWidget(radio);
        boxLayout->addWidget(explanation);
        if (text.source == DataSource::Own) boxLayout->addWidget(ownUrl_);
    }
    requestsInFlight_->setObjectName(QStringLiteral("requestsInFlight"));
    // A stored value outside this range is clamped by the spin box when it is set.
    requestsInFlight_->setRange(1, kMaxRequestsInFlight);
    requestsInFlight_->setValue(LoadRequestsInFlight(services_.store));
    requestsInFlight_->setToolTip(
        QStringLiteral("How many securities a download asks the service for at once; 1 asks "
                       "for one at a time."));
    auto* pace = new QFormLayout;
    pace->addRow(QStringLiteral("Requests in flight"), requestsInFlight_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(pace);
    layout->addWidget(test_, 0, Qt::AlignLeft);
    layout->addWidget(testResult_);
    layout->addStretch(1);

    // The stored choice is shown before the signals are connected, so loading does not emit
    // Changed.
    const DataSourceChoice choice = LoadDataSource(services_.store);
    source_->button(static_cast<int>(choice.source))->setChecked(true);
    ownUrl_->setText(QString::fromStdString(choice.ownUrl));
    UpdateEnabling();
    // idClicked fires only on user clicks. An old test result is cleared because it was about the
    // previous source.
    connect(source_, &QButtonGroup::idClicked, this, [this] {
        UpdateEnabling();
        testResult_->clear();
        Q_EMIT Changed();
    });
    // Unlike textChanged, textEdited ignores the setText above, so only typing marks the page
    // changed.
    connect(ownUrl_, &QLineEdit::textEdited, this, [this] { Q_EMIT Changed(); });
    connect(requestsInFlight_, &QSpinBox::valueChanged, this, [this] { Q_EMIT Changed(); });
    connect(test_, &QPushButton::clicked, this, [this] { OnTest(); });
}

DataSourceChoice DlgDataSource::Choice() const {
    const auto source = static_cast<DataSource>(source_->checkedId());
    return {source, source == DataSource::Own ? ownUrl_->text().trimmed().toStdString() : ""};
}

void DlgDataSource::UpdateEnabling() {
    ownUrl_->setEnabled(source_->checkedId() == static_cast<int>(DataSource::Own));
}

void DlgDataSource::Apply() {
    // The request count is saved on its own, and only when it differs, so it is kept even when the
    // source below is not.
    if (requestsInFlight_->value() != LoadRequestsInFlight(services_.store))
        SaveRequestsInFlight(services_.store, requestsInFlight_->value());
    DataSourceChoice choice = Choice();
    // An own service without an address keeps the source there was.
    if (choice.source == DataSource::Own && choice.ownUrl.empty()) return;
    // An unchanged choice writes nothing, so dataSourceChanged runs only on a real change.
    if (choice == LoadDataSource(services_.store)) return;
    SaveDataSource(services_.store, choice);
    if (services_.dataSourceChanged) services_.dataSourceChanged();
}

// The choice on the page is taken first: the test asks what downloads will ask.
void DlgDataSource::OnTest() {
    // Without an HTTP client the test does nothing.
    if (services_.http == nullptr) return;
    const WaitCursor wait;
    testResult_->setText(QStringLiteral("Asking ..."));
    // repaint draws "Asking ..." at once, because the request below completes before control
    // returns to the event loop.
    testResult_->repaint();
    Apply();
    // The URLs are read back from the store, so the address just applied is the one tested;
    // today's date is passed in YyyyMmDd form.
    const std::string text =
        TestHistoryService(*services_.http, LoadServiceUrls(services_.store).history,
                           services_.clock.Now().YyyyMmDd());
    testResult_->setText(QString::fromStdString(text));
}

}  // namespace corvane
