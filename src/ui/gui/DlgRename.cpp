/*
 * Builds the "Change properties" dialog for one security of the current directory. The constructor
 * reads the stored symbol and name into formerSymbol_ and formerName_ and into the two edits. OnOk
 * writes the changes through a StoreWriter, then replaces the security's row in the list view with
 * one read back from the store. Both edits are FieldEdit, a QLineEdit whose size hints are widened
 * until its maximum length of the font's widest Latin-1 character fits. When the security cannot
 * be read, the former fields stay empty and OnOk writes nothing.
 */
#include "ui/gui/DlgRename.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <filesystem>

#include "platform/qt/Latin1Text.h"
#include "store/DirectoryFiles.h"
#include "store/Layout.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "ui/TransferText.h"
#include "ui/gui/CRightListView.h"

namespace corvane {

namespace {

std::filesystem::path Current() {
    std::error_code error;
    // Errors are swallowed: on failure this overload returns an empty path, and the store's Open
    // gets that.
    return std::filesystem::current_path(error);
}

// An edit wide enough for as many of its font's widest Latin-1 characters as
// it takes, so that no symbol or name the store can hold scrolls out of view.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    QSize sizeHint() const override { return QLineEdit::sizeHint().expandedTo(Fitted()); }
    QSize minimumSizeHint() const override {
        return QLineEdit::minimumSizeHint().expandedTo(Fitted());
    }

private:
    QSize Fitted() const {
        const QFontMetrics metrics = fontMetrics();
        int widest = 0;
        // Covers 0x20 to 0xFF but skips 0x7F to 0x9F, DEL and the C1 controls, which have no glyph
        // to measure.
        for (char16_t c = 0x20; c <= 0xFF; ++c)
            if (c < 0x7F || c > 0x9F)
                widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
        // QLineEdit keeps a margin of 2 pixels and a cursor beside the text.
        const QMargins margins = textMargins();
        // For example, a widest advance of 10 pixels, a maximum length of 8 and no text margins
        // give 80 + 4 + 1 = 85 pixels, to which the style then adds its frame.
        const int text = widest * maxLength() + margins.left() + margins.right() + 2 * 2 + 1;
        QStyleOptionFrame option;
        initStyleOption(&option);
        // Only the width is used; a height of 0 lets expandedTo keep the base hint's height.
        return {style()
                    ->sizeFromContents(QStyle::CT_LineEdit, &option, {text, metrics.height()}, this)
                    .width(),
                0};
    }
};

}  // namespace

DlgRename::DlgRename(CCorvaneDoc& doc, CRightListView& list, const std::string& symbol,
                     QWidget* parent)
    : QDialog(parent),
      doc_(doc),
      list_(list),
      symbol_(new FieldEdit(this)),
      name_(new FieldEdit(this)) {
    setObjectName(QStringLiteral("dlgRename"));
    setWindowTitle(QStringLiteral("Change properties"));
    symbol_->setObjectName(QStringLiteral("renameSymbol"));
    name_->setObjectName(QStringLiteral("renameName"));
    symbol_->setMaxLength(layout::emaster::kSymbolWidth);
    // The short name width applies until the entry is read and shows it can hold a longer one.
    name_->setMaxLength(layout::master::kNameWidth);
    StoreReader reader(doc_.GetPrompt());
    if (!symbol.empty() && reader.Open(Current()) == Result::Ok &&
        reader.OpenPriceFileBySymbol(symbol) == Result::Ok) {
        // The entry's own field decides how long a name it can hold; set
        // first, or the name shown would be cut to the shorter one.
        name_->setMaxLength(reader.CurrentSecurity().extended ? layout::xmaster::kNameWidth
                                                              : layout::master::kNameWidth);
        formerSymbol_ = reader.GetSymbol();
        formerName_ = reader.GetName();
        symbol_->setText(QString::fromLatin1(formerSymbol_));
        name_->setText(QString::fromLatin1(formerName_));
        reader.ClosePriceFile();
    }
    reader.Close();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgRename::OnOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Symbol:"), symbol_);
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(buttons);
}

void DlgRename::OnOk() {
    // Both trimmed texts are joined only so that the warning can name what was typed.
    const QString typed = symbol_->text().trimmed() + name_->text().trimmed();
    const auto latin1Symbol = ToLatin1(symbol_->text().trimmed());
    const auto latin1Name = ToLatin1(name_->text().trimmed());
    // An empty optional means a text has characters Latin-1 cannot hold; nothing is written and
    // the dialog stays open.
    if (!latin1Symbol || !latin1Name) {
        (void)doc_.GetPrompt().Show(NotLatin1Message(typed), kAppCaption, PromptIcon::Warning,
                                    PromptButtons::Ok);
        return;
    }
    // What the user did not edit stays as stored, other programs' lower-case
    // class letters and untrimmed names included; an edited symbol is stored
    // in capitals.
    const bool symbolEdited = symbol_->text() != QString::fromLatin1(formerSymbol_);
    // The comparison is on the untrimmed text, so an untouched field keeps its stored bytes; for
    // example, "abc" left alone stays "abc", while a typed "xyz" is stored as "XYZ".
    const bool nameEdited = name_->text() != QString::fromLatin1(formerName_);
    const std::string symbol = symbolEdited ? UpperCase(*latin1Symbol) : formerSymbol_;
    const std::string name = nameEdited ? *latin1Name : formerName_;
    // This test runs after trimming, so a field of spaces counts as empty.
    if (symbol.empty() || name.empty()) {
        (void)doc_.GetPrompt().Show("Please, enter security symbol and name.", kAppCaption,
                                    PromptIcon::None, PromptButtons::Ok);
        return;
    }
    // An empty former symbol means the security was never read, so there is nothing to rename.
    if (formerSymbol_.empty()) return;
    Prompt& prompt = doc_.GetPrompt();
    StoreWriter writer(prompt, doc_.GetClock());
    if (writer.Open(Current()) != Result::Ok) {
        (void)prompt.Show(writer.OpenFailureMessage(), kAppCaption, PromptIcon::Warning,
                          PromptButtons::Ok);
        return;
    }
    const Result renamed = writer.RenameSecurity(formerSymbol_, name, symbol);
    // The writer is closed before the result is checked, so the store is closed on both paths.
    writer.Close();
    if (renamed != Result::Ok) {
        // LastFailureShown keeps a second message from following one the writer already showed.
        if (!writer.LastFailureShown())
            (void)prompt.Show(
                "Security " + formerSymbol_ + " was not renamed: " + writer.LastFailure() + ".",
                kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    // The old row goes before the store is read again; updating the former fields makes a later OK
    // compare against the new values.
    list_.RemoveSymbolRows(formerSymbol_);
    formerSymbol_ = symbol;
    formerName_ = name;
    StoreReader reader(doc_.GetPrompt());
    // If the renamed security cannot be read back, the dialog stays open without a new row.
    if (reader.Open(Current()) != Result::Ok || reader.OpenPriceFileBySymbol(symbol) != Result::Ok)
        return;
    // The new row is built from what the store now holds, not from the typed text.
    list_.AddSecurityRow(reader.GetSymbol(), reader.GetName(), reader.GetPeriodicity(),
                         reader.GetFirstDate(), reader.GetLastDate());
    reader.Close();
    accept();
}

}  // namespace corvane
