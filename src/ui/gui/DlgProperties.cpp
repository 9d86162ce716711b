/*
 * Builds the "Security Properties" dialog. The constructor reads one security's header through a
 * StoreReader opened on the current directory and turns each fact into a "label<tabs>value"
 * string. It then splits every string into a label and a selectable value on a two-column grid.
 * The full strings are kept in lines_, so Lines() hands them back exactly as they were built.
 */
#include "ui/gui/DlgProperties.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "store/StoreReader.h"
#include "ui/DisplayDate.h"

namespace corvane {

namespace {

// A letter the list leaves blank reads as monthly here, as it always has.
QString PeriodicityOf(char letter) {
    const std::string text = PeriodicityText(letter);
    return QString::fromStdString(text.empty() ? "Monthly" : text);
}

}  // namespace

DlgProperties::DlgProperties(Prompt& prompt, const std::string& symbol, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgProperties"));
    setWindowTitle(QStringLiteral("Security Properties"));
    QStringList texts{QStringLiteral("Symbol:"),      QStringLiteral("Name:"),
                      QStringLiteral("FirstDate:"),   QStringLiteral("LastDate:"),
                      QStringLiteral("Periodicity:"), QStringLiteral("Records:")};
    StoreReader reader(prompt);
    std::error_code error;
    // The conditions run in order, so OpenPriceFileBySymbol is reached only with a non-empty
    // symbol and an opened store; otherwise the plain labels built above are kept.
    if (!symbol.empty() && reader.Open(std::filesystem::current_path(error)) == Result::Ok &&
        reader.OpenPriceFileBySymbol(symbol) == Result::Ok) {
        texts = {QStringLiteral("Symbol:\t\t") + QString::fromLatin1(reader.GetSymbol()),
                 QStringLiteral("Name:\t\t") + QString::fromLatin1(reader.GetName()),
                 QStringLiteral("FirstDate:\t") +
                     QString::fromStdString(FormatDisplayDate(reader.GetFirstDate())),
                 QStringLiteral("LastDate:\t") +
                     QString::fromStdString(FormatDisplayDate(reader.GetLastDate())),
                 QStringLiteral("Periodicity:\t") + PeriodicityOf(reader.GetPeriodicity()),
                 QStringLiteral("Records:\t") + QString::number(reader.GetBarCount())};
        reader.ClosePriceFile();
    }
    // Close runs on every path, whether or not either open succeeded.
    reader.Close();
    // The format line is appended in both cases, so after a successful read Lines() returns seven
    // strings.
    texts << QStringLiteral("Format:\t\tMetaStock File");

    // Each line is "label<tabs>value"; a grid keeps the values aligned.
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const QString& text : texts) {
        // Section 0 is the text before the first tab and section -1 the text after the last one,
        // so the tab runs vanish: "Symbol:\t\tABC" gives "Symbol:" and "ABC".
        auto* label = new QLabel(text.section(u'\t', 0, 0), this);
        auto* value = new QLabel(text.section(u'\t', -1), this);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines_.push_back({label, value, text});
        layout->addWidget(label, row, 0);
        layout->addWidget(value, row, 1);
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The buttons span both columns on the row after the last line.
    layout->addWidget(buttons, row, 0, 1, 2);
    // The dialog takes exactly the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList DlgProperties::Lines() const {
    QStringList texts;
    for (const Line& line : lines_) texts << line.text;
    return texts;
}

}  // namespace corvane
