/*
 * Table model for the security list, holding rows_ of byte-string cells in one of two column sets
 * chosen by kind_. Rows enter only through AppendRows, which pads or cuts each row's cells to the
 * column count, so data, Cell and SortBy can index any column in range. Changes go through Qt's
 * reset, insert and remove notifications. SortBy moves the persistent indexes, so views keep their
 * selection after a sort. A row's cut flag shows as a different icon in the symbol column.
 */
#include "ui/gui/ListRowsModel.h"

#include <algorithm>
#include <numeric>

#include "ui/DisplayDate.h"

namespace corvane {

namespace {

// The order of these titles must match the Column enum; columnCount and headerData use the array
// sizes.
const char* const kSecurityTitles[] = {"Symbol", "Name", "Periodicity", "FirstDate", "LastDate"};
const char* const kPriceTitles[] = {"Date", "Open", "High", "Low", "Close", "Volume"};

}  // namespace

ListRowsModel::ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListRowsModel::SetKind(Kind kind) {
    // A reset is used rather than row removal because the column count changes as well.
    beginResetModel();
    kind_ = kind;
    rows_.clear();
    endResetModel();
}

void ListRowsModel::SetIcons(const QIcon& security, const QIcon& cutSecurity) {
    securityIcon_ = security;
    cutIcon_ = cutSecurity;
}

void ListRowsModel::AppendRows(std::vector<Row> rows) {
    if (rows.empty()) return;
    const int first = static_cast<int>(rows_.size());
    // For example, with 3 rows held and 2 appended, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (Row& row : rows) {
        // Extra cells are dropped and missing ones become empty strings.
        row.cells.resize(static_cast<std::size_t>(columnCount()));
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

void ListRowsModel::Clear() {
    // The early return keeps an empty model from emitting a reset.
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ListRowsModel::RemoveRowList(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // A descending sort puts duplicates side by side, so unique removes them.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, one removal per run of adjacent rows, so that
    // deleting a whole selection is not one shift of the table per row.
    for (std::size_t i = 0; i < rows.size();) {
        const int last = rows[i];
        int first = last;
        while (++i < rows.size() && rows[i] == first - 1) first = rows[i];
        // A run that reaches outside the table is skipped entirely.
        if (first < 0 || last >= rowCount()) continue;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

const std::string& ListRowsModel::Cell(int row, int column) const {
    // at() throws std::out_of_range for a bad row or column.
    return rows_.at(static_cast<std::size_t>(row)).cells.at(static_cast<std::size_t>(column));
}

void ListRowsModel::SetCut(int row, bool cut) {
    rows_.at(static_cast<std::size_t>(row)).cut = cut;
    const QModelIndex cell = index(row, SymbolColumn);
    // Only the symbol cell's icon and cut roles change.
    Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole, kCutRole});
}

bool ListRowsModel::IsDateColumn(int column) const {
    // A price list has its date in the first column only.
    if (kind_ == Kind::Prices) return column == 0;
    return column == FirstDateColumn || column == LastDateColumn;
}

void ListRowsModel::SortBy(int column, bool ascending) {
    if (column < 0 || column >= columnCount()) return;
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_)
        keys.push_back(IsDateColumn(column) ? DateSortKey(row.cells[column]) : row.cells[column]);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps rows with equal keys in their present order. Descending swaps the
    // arguments instead of negating, which keeps a strict weak ordering.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Maps each old row to its new row; for example, order {2,0,1} gives newPosition {1,2,0}.
        newPosition[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    // The persistent indexes still carry their old row numbers, and newPosition moves each one.
    // The row count is unchanged, so index() stays in range.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(index(newPosition[old.row()], old.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return kind_ == Kind::Securities ? static_cast<int>(std::size(kSecurityTitles))
                                     : static_cast<int>(std::size(kPriceTitles));
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            // Stored names are single bytes of whatever code page wrote them.
            return QString::fromLatin1(row.cells[static_cast<std::size_t>(index.column())]);
        case Qt::DecorationRole:
            // Icons appear only in the symbol column of a securities list.
            if (index.column() != SymbolColumn || kind_ != Kind::Securities) return {};
            return row.cut ? cutIcon_ : securityIcon_;
        case kCutRole:
            return row.cut;
        default:
            return {};
    }
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return QString::fromLatin1(kind_ == Kind::Securities ? kSecurityTitles[section]
                                                         : kPriceTitles[section]);
}

}  // namespace corvane
