/*
 * Builds the modal "About" dialog: the window icon, the version text and a rich-text link to the
 * maker's site in a fixed-size grid. A click on the link is handed to the caller's openUrl
 * callback instead of being opened by the label itself.
 */
#include "app/gui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>

namespace corvane {

AboutDialog::AboutDialog(const QUrl& makerSite, std::function<void(const QUrl&)> openUrl,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Corvane"));
    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    auto* version = new QLabel(QStringLiteral("Corvane, version 1.08.000"), this);
    // The site URL is HTML-escaped so quotes or ampersands in it cannot break the anchor markup.
    auto* maker = new QLabel(QStringLiteral("<a href=\"%1\">Halbrook Labs</a>")
                                 .arg(makerSite.toString().toHtmlEscaped()),
                             this);
    maker->setObjectName(QStringLiteral("makerLink"));
    maker->setTextFormat(Qt::RichText);
    // The label is not set to open external links, so linkActivated only reports the href and the
    // callback decides how it is opened.
    connect(maker, &QLabel::linkActivated, this,
            [openUrl](const QString& link) { openUrl(QUrl(link)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(maker, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace corvane
