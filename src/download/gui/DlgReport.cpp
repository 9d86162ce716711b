/*
 * Shows the entries of the last download report in a three-column list of records, symbol and
 * status. The constructor reads the report once through ReadReport; a missing or unreadable report
 * leaves the list empty and the title without a date. Each entry is inserted at the top, so the
 * list shows them in the reverse of the report's order. Clicking a header calls SortByColumn,
 * which sorts by that column and reverses the order on a repeated click.
 */
#include "download/gui/DlgReport.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "download/DownloadReport.h"
#include "ui/gui/SortMark.h"

namespace corvane {

DlgReport::DlgReport(const std::filesystem::path& reportPath, QWidget* parent)
    : QDialog(parent), rows_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("dlgReport"));
    QString title = QStringLiteral("Last Download Report");
    rows_->setObjectName(QStringLiteral("reportRows"));
    rows_->setHeaderLabels(
        {QStringLiteral("Records"), QStringLiteral("Symbol"), QStringLiteral("Status")});
    rows_->setRootIsDecorated(false);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setColumnWidth(0, 80);
    rows_->setColumnWidth(1, 80);
    rows_->setColumnWidth(2, 120);
    rows_->header()->setSectionsClickable(true);
    connect(rows_->header(), &QHeaderView::sectionClicked, this, &DlgReport::SortByColumn);
    // The cancel and apply icons of the current style mark failed and successful rows.
    const QIcon failed = style()->standardIcon(QStyle::SP_DialogCancelButton);
    const QIcon succeeded = style()->standardIcon(QStyle::SP_DialogApplyButton);

    if (const std::optional<ReportContents> report = ReadReport(reportPath)) {
        title += QStringLiteral(" - ") + QString::fromStdString(report->runDate);
        for (const ReportEntry& entry : report->entries) {
            // A positive result is the number of records stored; 0, -1 and kResultNotStored are
            // failures.
            const bool success = entry.result > 0;
            const bool unreachable = entry.note == kProviderUnreachableNote;
            // The order sets which status wins. A failed write or an invalid symbol wins even over
            // an unreachable note, and the unreachable note wins over both the 0 and the positive
            // results.
            QString status = entry.result == kResultNotStored
                                 ? QStringLiteral("Not stored: a write failed")
                             : entry.result == -1 ? QStringLiteral("Invalid symbol")
                             : unreachable        ? QStringLiteral("Provider unreachable")
                             : entry.result == 0  ? QStringLiteral("No new data available")
                                                  : QStringLiteral("Success");
            // An unreachable note is already the whole status, so it is not repeated in
            // parentheses; any other note is appended.
            if (!entry.note.empty() && !unreachable)
                status +=
                    QStringLiteral(" (") + QString::fromLatin1(entry.note) + QStringLiteral(")");
            auto* row =
                new QTreeWidgetItem({success ? QString::number(entry.result) : QStringLiteral("0"),
                                     QString::fromLatin1(entry.symbol), status});
            row->setIcon(0, success ? succeeded : failed);
            rows_->insertTopLevelItem(0, row);
        }
    }
    setWindowTitle(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows_);
    layout->addWidget(buttons);
    resize(340, 360);
}

void DlgReport::SortByColumn(int column) {
    // A first click on a column sorts it ascending, and another click on the same column reverses
    // it: clicks on columns 1, 1 and 2 sort ascending, descending, then ascending.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    const Qt::SortOrder order = ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder;
    rows_->sortItems(column, order);
    ShowSortMark(*rows_->header(), column, ascending_);
}

}  // namespace corvane
