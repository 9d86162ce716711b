/*
 * Shows either the securities of the process's working directory or the bars of one of them, from
 * one ListRowsModel shared by a details tree and an icon list, stacked so one shows at a time,
 * with one selection model between them. Each store action opens its own StoreReader or
 * StoreWriter on the working directory, with the prompt and clock of CCorvaneDoc, for that action
 * alone. Copy, cut and paste travel as TransferText's clipboard text, and ListRowsListener turns a
 * paste's replaced and added securities into row changes. Inserted, removed or reset rows refit
 * SymbolDelegate's widest symbol and emit StateChanged.
 */
#include "ui/gui/CRightListView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "store/StoreCheck.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "ui/DisplayDate.h"
#include "ui/TransferText.h"
#include "ui/gui/SortMark.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// On failure this is an empty path.
fs::path CurrentDirectory() {
    std::error_code error;
    return fs::current_path(error);
}

// The five cells in column order, with the record itself kept for SelectedSecurities.
ListRowsModel::Row SecurityRow(const SecurityRecord& s) {
    return {{s.symbol, s.name, PeriodicityText(s.periodicity), FormatDisplayDate(s.firstDate),
             FormatDisplayDate(s.lastDate)},
            false,
            s};
}

// Both views get the same settings: several whole rows can be selected, nothing is edited, and the
// context menu is left to the pane.
void SetUpRowView(QAbstractItemView& view) {
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
}

// Measuring every symbol of a large list costs most of its fill. Widths are
// first summed from the symbols' characters, each measured once; symbols are
// then measured whole, kerning included, from the widest sum down until no
// sum is wider than the widest found (kerning only narrows a symbol).
QString WidestSymbol(const QFontMetricsF& metrics, const ListRowsModel& model, int first, int last,
                     const QString& widestSoFar) {
    // One advance per byte value, -1 until measured. Bytes are read as Latin-1, as the symbols are
    // turned into text below.
    std::array<qreal, 256> advance;
    advance.fill(-1);
    const auto summed = [&](const std::string& symbol) {
        qreal width = 0;
        for (const unsigned char c : symbol) {
            qreal& known = advance[c];
            if (known < 0) known = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
            width += known;
        }
        return width;
    };
    std::vector<std::pair<qreal, int>> sums;  // summed width, row
    // With no rows, last is below first and nothing is summed, so widestSoFar comes back.
    sums.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
    for (int row = first; row <= last; ++row)
        sums.emplace_back(summed(model.Cell(row, ListRowsModel::SymbolColumn)), row);
    // A max-heap, so the widest remaining sum is at the front.
    std::make_heap(sums.begin(), sums.end());

    // Lets widths that differ only by rounding in the sums stop the loop.
    constexpr qreal kRounding = 0.01;
    QString widest = widestSoFar;
    qreal widestWidth = metrics.horizontalAdvance(widest);
    // Example: sums 30, 28 and 20 with nothing found so far. 30 is popped and measured at 29; then
    // 28 is under 29.01 and the loop ends, so two rows are never measured whole.
    while (!sums.empty() && sums.front().first > widestWidth + kRounding) {
        std::pop_heap(sums.begin(), sums.end());
        const QString symbol =
            QString::fromLatin1(model.Cell(sums.back().second, ListRowsModel::SymbolColumn));
        sums.pop_back();
        const qreal width = metrics.horizontalAdvance(symbol);
        if (width > widestWidth) {
            widest = symbol;
            widestWidth = width;
        }
    }
    return widest;
}

}  // namespace

// Sizes a symbol item as if it held the widest symbol of the list. The icon
// views give every item the size of one of them, and the symbol column is
// sized from a few rows only; either way no symbol may be cut short.
class CRightListView::SymbolDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Empty: every item as its own text needs. False when it was so already.
    bool SetWidest(const QString& symbol) {
        // The empty index names no single item, since every symbol item's size follows widest_.
        if (symbol == widest_) return false;
        widest_ = symbol;
        Q_EMIT sizeHintChanged({});
        return true;
    }
    const QString& Widest() const { return widest_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize own = QStyledItemDelegate::sizeHint(option, index);
        // Other columns, and every column while widest_ is empty, keep their own hint.
        if (widest_.isEmpty() || index.column() != ListRowsModel::SymbolColumn) return own;
        QStyleOptionViewItem widest(option);
        initStyleOption(&widest, index);
        // The item's own options with its text swapped for the widest symbol, so its icon and font
        // count as they do for the item.
        widest.text = widest_;
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // Grows to the widest symbol's size but never shrinks below the item's own.
        return own.expandedTo(
            style->sizeFromContents(QStyle::CT_ItemViewItem, &widest, QSize(), widget));
    }

private:
    QString widest_;
};

CRightListView::CRightListView(CCorvaneDoc& doc, ExplorerSettings& settings, QWidget* parent)
    : QWidget(parent),
      doc_(doc),
      settings_(settings),
      model_(new ListRowsModel(this)),
      selection_(new QItemSelectionModel(model_, this)),
      details_(new QTreeView(this)),
      icons_(new QListView(this)),
      stack_(new QStackedLayout(this)),
      symbolDelegate_(new SymbolDelegate(this)) {
    const QIcon security = style()->standardIcon(QStyle::SP_FileIcon);
    QIcon dimmed;
    // Disabled-mode pixmaps at 16 and 32 pixels, the icon sizes ApplyViewMode sets.
    for (int size : {16, 32}) dimmed.addPixmap(security.pixmap(size, QIcon::Disabled));
    model_->SetIcons(security, dimmed);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        // One model and one selection model for both views, so switching the view keeps the rows
        // and the selection.
        view->setModel(model_);
        view->setSelectionModel(selection_);
        SetUpRowView(*view);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { ShowPrices(); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // No menu is offered over an empty selection.
            if (HasSelection()) Q_EMIT ContextMenuRequested(view->viewport()->mapToGlobal(at));
        });
        stack_->addWidget(view);
    }
    details_->setObjectName(QStringLiteral("securityDetails"));
    icons_->setObjectName(QStringLiteral("securityIcons"));
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setItemsExpandable(false);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setSectionsClickable(true);
    // No sort mark shows until a header click sorts. Without a stretching last section, the widths
    // ShowKind sets hold.
    details_->header()->setSortIndicatorShown(false);
    details_->header()->setStretchLastSection(false);
    connect(details_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(column); });
    // Every item takes the size of one, which is why SymbolDelegate sizes each symbol item by the
    // widest symbol.
    icons_->setUniformItemSizes(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setItemDelegate(symbolDelegate_);
    details_->setItemDelegateForColumn(ListRowsModel::SymbolColumn, symbolDelegate_);

    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT StateChanged(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Only the new rows are measured, against the widest symbol already known.
                FitSymbols(first, last);
                Q_EMIT StateChanged();
            });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        // A removed row may have held the widest symbol, so all remaining rows are measured again.
        FitSymbols(0, model_->rowCount() - 1, true);
        Q_EMIT StateChanged();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        FitSymbols(0, model_->rowCount() - 1, true);
        Q_EMIT StateChanged();
    });
    ShowKind(ListRowsModel::Kind::Securities);
    ApplyViewMode();
}

void CRightListView::InitialUpdate() {
    ShowKind(ListRowsModel::Kind::Securities);
    // Empties the system clipboard at start, so text placed there earlier is not offered to Paste.
    QGuiApplication::clipboard()->clear();
    // Outside a data directory the list starts empty.
    if (StoreReader::IsDataDirectory(CurrentDirectory())) {
        WaitCursor wait;
        ListDirectory();
    }
}

void CRightListView::AddSecurityRow(const std::string& symbol, const std::string& name,
                                    char periodicity, std::int32_t firstDate,
                                    std::int32_t lastDate) {
    SecurityRecord security;
    security.symbol = symbol;
    security.name = name;
    security.periodicity = periodicity;
    security.firstDate = firstDate;
    security.lastDate = lastDate;
    // Only these five fields are set, and the rest of the record keeps its defaults. The row goes
    // at the end, whatever the sort.
    std::vector<ListRowsModel::Row> rows;
    rows.push_back(SecurityRow(security));
    model_->AppendRows(std::move(rows));
}

void CRightListView::ListDirectory() {
    StoreReader reader(doc_.GetPrompt());
    if (reader.Open(CurrentDirectory()) != Result::Ok) {
        // Both outcomes emit DamageFound; an empty text means no damage was reported.
        const auto damage = IndexDamageOf(CurrentDirectory());
        Q_EMIT DamageFound(damage ? QString::fromLatin1(*damage) : QString());
        return;
    }
    std::vector<ListRowsModel::Row> rows;
    rows.reserve(static_cast<std::size_t>(reader.GetRemainingSecurities()));
    // The count of securities left drives the loop, and NextSecurity moves CurrentSecurity on by
    // one in index order.
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        rows.push_back(SecurityRow(reader.CurrentSecurity()));
    }
    reader.Close();
    // All rows go in one call, so rowsInserted fires once and FitSymbols measures them together.
    model_->AppendRows(std::move(rows));
    const auto damage = IndexDamageOf(CurrentDirectory());
    Q_EMIT DamageFound(damage ? QString::fromLatin1(*damage) : QString());
}

// The same directory read again (after a download, say): the rows keep the
// order and the selection the user gave them, so the row under the pointer
// stays the one it was.
void CRightListView::ReloadSecurityList() {
    // Read before anything is cleared. The price view never counts as sorted, and a list whose
    // sort mark is hidden is reloaded in stored order.
    const bool sorted = !IsPriceView() && details_->header()->isSortIndicatorShown();
    const std::vector<std::string> selected = SelectedSymbols();
    ShowSecurities();
    RemoveAllRows();
    WaitCursor wait;
    if (StoreReader::IsDataDirectory(CurrentDirectory())) ListDirectory();
    if (sorted && sortColumn_ >= 0) {
        model_->SortBy(sortColumn_, ascending_);
        ShowSortMark(*details_->header(), sortColumn_, ascending_);
    }
    // The selection goes by symbol, so a row that moved keeps it.
    if (!selected.empty()) SelectSymbols(selected);
    Q_EMIT Reloaded();
}

void CRightListView::RemoveAllRows() {
    model_->Clear();
    // Clears any damage notice left from the directory just shown.
    Q_EMIT DamageFound(QString());
}

void CRightListView::RemoveSymbolRows(const std::string& symbol) {
    std::vector<int> rows;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->Cell(row, ListRowsModel::SymbolColumn) == symbol) rows.push_back(row);
    model_->RemoveRowList(rows);
}

void CRightListView::SortByColumn(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    WaitCursor wait;
    // A second click on the sorted column flips it, and a new column starts ascending.
    // ClearSortMarks keeps the column and direction: after column 2 was sorted ascending and
    // another folder was selected, a click on column 2 sorts descending.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    model_->SortBy(column, ascending_);
    ShowSortMark(*details_->header(), column, ascending_);
}

void CRightListView::ClearSortMarks() {
    // Only the mark goes; sortColumn_ and ascending_ stay, and ReloadSecurityList re-sorts only
    // while the mark shows.
    details_->header()->setSortIndicatorShown(false);
}

void CRightListView::DeleteSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || IsPriceView()) return;
    // Asks only when onDelete is 1; any answer but OK deletes nothing.
    if (settings_.onDelete == 1 &&
        doc_.GetPrompt().Show("Are you sure you want to delete selected securities?", kAppCaption,
                              PromptIcon::Question, PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    WaitCursor wait;
    std::vector<int> deleted;
    Prompt& prompt = doc_.GetPrompt();
    for (int row : rows) {
        // Each deletion opens and closes its own writer on the working directory.
        StoreWriter writer(prompt, doc_.GetClock());
        if (writer.Open(CurrentDirectory()) != Result::Ok) {
            (void)prompt.Show(writer.OpenFailureMessage(), kAppCaption, PromptIcon::Warning,
                              PromptButtons::Ok);
            // Stops at the first failed open; rows deleted before it still leave the list.
            break;
        }
        const std::string symbol = model_->Cell(row, ListRowsModel::SymbolColumn);
        if (writer.DeleteSecurity(symbol) == Result::Ok)
            deleted.push_back(row);
        else if (!writer.LastFailureShown())
            (void)prompt.Show(
                "Security " + symbol + " was not deleted: " + writer.LastFailure() + ".",
                kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        writer.Close();
    }
    // Rows are removed only after the loop, so the row numbers taken from the selection stay valid
    // while it runs.
    model_->RemoveRowList(deleted);
}

void CRightListView::PutOnClipboard(bool cut) {
    if (IsPriceView()) return;
    const std::vector<int> rows = SelectedRows();
    const std::string text =
        BuildTransferText(doc_.GetPrompt(), CurrentDirectory(), SelectedSymbols(), cut);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // When nothing was found, or the directory could not be opened, the clipboard is emptied.
    if (text.empty())
        clipboard->clear();
    else
        clipboard->setText(QString::fromLatin1(text));
    // Only the latest cut is marked, and only when its text reached the clipboard.
    ClearCutMarks();
    if (cut && !text.empty())
        for (int row : rows) model_->SetCut(row, true);
}

void CRightListView::Paste() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    if (text.isEmpty() || IsPriceView()) return;
    {
        WaitCursor wait;
        // Scoped so the wait cursor ends with the paste; the listener turns replaced and added
        // securities into row changes.
        ListRowsListener listener(*this);
        (void)PasteTransferText(doc_.GetPrompt(), doc_.GetClock(), CurrentDirectory(),
                                text.toLatin1().toStdString(), listener);
    }
    // Emptied after every paste, so the same text is not pasted twice.
    clipboard->clear();
    // With the clipboard empty nothing is waiting to move; rows cut and
    // pasted into their own directory stay where they are.
    ClearCutMarks();
}

void CRightListView::ClearCutMarks() {
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->data(model_->index(row, 0), ListRowsModel::kCutRole).toBool())
            model_->SetCut(row, false);
}

void CRightListView::SelectAll() {
    if (!HasRows() || IsPriceView()) return;
    // One selection from the first row's first cell to the last row's last cell, taken as whole
    // rows.
    selection_->select(
        QItemSelection(model_->index(0, 0),
                       model_->index(model_->rowCount() - 1, model_->columnCount() - 1)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CRightListView::ShowPrices() {
    const std::vector<int> rows = SelectedRows();
    if (IsPriceView() || rows.empty()) return;
    // The topmost selected row, since SelectedRows sorts them.
    const std::string symbol =
        model_->Cell(rows.front(), ListRowsModel::SymbolColumn).substr(0, 19);
    const std::string name = model_->Cell(rows.front(), ListRowsModel::NameColumn).substr(0, 49);
    WaitCursor wait;
    Q_EMIT TitleRequested(QStringLiteral("Corvane [") + QString::fromLatin1(name) + u']');
    // The securities view's mode is kept for ShowSecurities, and prices always show in details.
    savedViewMode_ = viewMode_;
    ShowKind(ListRowsModel::Kind::Prices);
    viewMode_ = Details;
    ApplyViewMode();
    // Filled only after ShowKind has switched the model to prices.
    AppendPriceRows(symbol);
}

void CRightListView::AppendPriceRows(const std::string& symbol) {
    // Five places for a symbol starting with '$' and two otherwise: 1.2345 shows as 1.23450 for
    // "$ABC" and as 1.23 for "ABC".
    const int decimals = !symbol.empty() && symbol.front() == '$' ? 5 : 2;
    StoreReader reader(doc_.GetPrompt());
    if (reader.Open(CurrentDirectory()) != Result::Ok) return;
    // A price file that cannot be opened leaves the price view empty.
    if (reader.OpenPriceFileBySymbol(symbol) == Result::Ok) {
        std::vector<ListRowsModel::Row> rows;
        rows.reserve(static_cast<std::size_t>(reader.GetRemainingBars()));
        const bool intraday = reader.GetLayout().HasTime();
        while (reader.GetRemainingBars() > 0) {
            reader.ReadNextBar();
            std::string date = FormatDisplayDate(reader.GetBarDate());
            // Layouts with a time show it after the date.
            if (intraday) date += " " + FormatDisplayTime(reader.GetBarTime());
            rows.push_back({{std::move(date), PriceCellText(reader.GetBarOpen(), decimals),
                             PriceCellText(reader.GetBarHigh(), decimals),
                             PriceCellText(reader.GetBarLow(), decimals),
                             PriceCellText(reader.GetBarClose(), decimals),
                             VolumeCellText(reader.GetBarVolume())},
                            false,
                            {}});
        }
        model_->AppendRows(std::move(rows));
        reader.ClosePriceFile();
    }
    reader.Close();
}

void CRightListView::ShowSecurities() {
    if (!IsPriceView()) return;
    ShowKind(ListRowsModel::Kind::Securities);
    // Back to the mode the securities had when ShowPrices was called.
    viewMode_ = savedViewMode_;
    ApplyViewMode();
}

void CRightListView::ShowKind(ListRowsModel::Kind kind) {
    model_->SetKind(kind);
    const bool securities = kind == ListRowsModel::Kind::Securities;
    for (int column = 0; column < model_->columnCount(); ++column)
        // The symbol column holds the icon besides the 80 pixels of text.
        details_->header()->resizeSection(column, securities && column == 1   ? 120
                                                  : securities && column == 0 ? 100
                                                                              : 80);
    // Another kind lists other columns, so an old sort mark would point at the wrong one.
    ClearSortMarks();
    Q_EMIT StateChanged();
}

void CRightListView::FitSymbols(int first, int last, bool afresh) {
    // An afresh fit starts from no symbol. Otherwise it starts from the widest one known, which
    // new rows can only widen.
    QString widest = afresh ? QString() : symbolDelegate_->Widest();
    // Nothing is measured in the price view, so an afresh fit clears the widest symbol and items
    // take their own size.
    if (!IsPriceView())
        widest = WidestSymbol(QFontMetricsF(icons_->font()), *model_, first, last, widest);
    // The column keeps a width the user gave it when the symbols fit in it.
    // Every symbol item is as wide as the widest: the first one tells, where
    // the column's own hint would measure a thousand rows.
    if (symbolDelegate_->SetWidest(widest) && !widest.isEmpty()) {
        const int needed =
            details_->sizeHintForIndex(model_->index(0, ListRowsModel::SymbolColumn)).width();
        if (needed > details_->header()->sectionSize(ListRowsModel::SymbolColumn))
            details_->header()->resizeSection(ListRowsModel::SymbolColumn, needed);
    }
}

void CRightListView::SetViewMode(int mode) {
    // Modes outside LargeIcons to List are ignored, and the price view stays in details.
    if (mode < LargeIcons || mode > List || IsPriceView()) return;
    viewMode_ = mode;
    ApplyViewMode();
    Q_EMIT StateChanged();
}

void CRightListView::ApplyViewMode() {
    if (viewMode_ == Details) {
        stack_->setCurrentWidget(details_);
        return;
    }
    const bool large = viewMode_ == LargeIcons;
    // Large icons are 32 pixels in icon mode; the other list modes use 16-pixel icons in rows.
    icons_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // List runs down in columns, and small icons run across; both wrap at the edge.
    icons_->setFlow(viewMode_ == List ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    stack_->setCurrentWidget(icons_);
}

bool CRightListView::HasSelection() const {
    return HasRows() && selection_->hasSelection();
}

std::vector<SecurityRecord> CRightListView::SelectedSecurities() const {
    std::vector<SecurityRecord> securities;
    if (IsPriceView()) return securities;
    for (int row : SelectedRows()) securities.push_back(model_->Security(row));
    return securities;
}

std::vector<int> CRightListView::SelectedRows() const {
    std::vector<int> rows;
    // One index per wholly selected row, sorted ascending so callers get the topmost first.
    for (const QModelIndex& index : selection_->selectedRows(0)) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> CRightListView::SelectedSymbols() const {
    std::vector<std::string> symbols;
    for (int row : SelectedRows())
        symbols.push_back(model_->Cell(row, ListRowsModel::SymbolColumn));
    return symbols;
}

void CRightListView::SelectSymbols(const std::vector<std::string>& symbols) {
    if (IsPriceView()) return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const std::string& symbol = model_->Cell(row, ListRowsModel::SymbolColumn);
        // Adds to the current selection, selecting every row whose symbol is listed, repeated
        // symbols included.
        if (std::find(symbols.begin(), symbols.end(), symbol) != symbols.end())
            selection_->select(model_->index(row, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void ListRowsListener::RemoveRow(const std::string& symbol) {
    // A paste that overwrote a symbol removes its rows from the list.
    list_.RemoveSymbolRows(symbol);
}

void ListRowsListener::AddRow(const SecurityRecord& s) {
    // Appended at the end, with the five fields AddSecurityRow sets.
    list_.AddSecurityRow(s.symbol, s.name, s.periodicity, s.firstDate, s.lastDate);
}

}  // namespace corvane
