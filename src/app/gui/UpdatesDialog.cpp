/*
 * Asks for an update synchronously inside the constructor, under a wait cursor, so the dialog is
 * filled in before it shows. The answer kept in offer_ decides the label text and which buttons
 * are enabled and which is the default. Details and Download each add a path to makerUrl_, pass
 * the URL to openUrl_ and close the dialog as accepted.
 */
#include "app/gui/UpdatesDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/gui/WaitCursor.h"

namespace corvane {

UpdatesDialog::UpdatesDialog(HttpClient& http, const std::string& makerUrl, int versionNumber,
                             Prompt& prompt, std::function<void(const QUrl&)> openUrl,
                             QWidget* parent)
    : QDialog(parent),
      makerUrl_(makerUrl),
      openUrl_(std::move(openUrl)),
      result_(new QLabel(this)),
      details_(new QPushButton(QStringLiteral("Details ..."), this)),
      download_(new QPushButton(QStringLiteral("Download"), this)) {
    setObjectName(QStringLiteral("updatesDialog"));
    setWindowTitle(QStringLiteral("Corvane Updates"));
    result_->setObjectName(QStringLiteral("updateResult"));
    details_->setObjectName(QStringLiteral("detailsButton"));
    download_->setObjectName(QStringLiteral("downloadButton"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(details_, &QPushButton::clicked, this, [this] { Open("/corvane.htm"); });
    connect(download_, &QPushButton::clicked, this,
            [this] { Open("/crv" + offer_->setupCode + "_setup.exe"); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    UpdateAnswer answer;
    {
        const WaitCursor wait;
        answer = AskForUpdate(http, makerUrl_, versionNumber);
    }
    // When the server cannot be reached, the error is shown and neither branch below sets a text,
    // so the result label stays empty.
    if (!answer.reached)
        (void)prompt.Show(answer.error, "Corvane Error", PromptIcon::None, PromptButtons::Ok);
    offer_ = answer.offer;
    if (offer_)
        result_->setText(
            QStringLiteral("Corvane version %1").arg(QString::fromStdString(offer_->versionText)));
    else if (answer.reached)
        result_->setText(QString::fromLatin1(kNoUpdatesText));
    details_->setEnabled(offer_.has_value());
    download_->setEnabled(offer_.has_value());
    // Exactly one button is the default: Download when there is an offer, Close otherwise.
    close->setDefault(!offer_);
    download_->setDefault(offer_.has_value());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {details_, download_, close}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available updates:"), this));
    layout->addWidget(result_);
    layout->addLayout(buttons);
}

QString UpdatesDialog::ResultText() const {
    return result_->text();
}

// The URL is plain concatenation: maker URL M and "/corvane.htm" give M/corvane.htm.
void UpdatesDialog::Open(const std::string& path) {
    openUrl_(QUrl(QString::fromStdString(makerUrl_ + path)));
    accept();
}

}  // namespace corvane
