/*
 * Shows volume roots and, below them, folders read from disk only when a folder is first opened or
 * walked through, each item keeping its folder path. Selecting a folder changes the process's
 * working directory, which CRightListView reads, so each action here sets it before asking the
 * list to clear and fill. Clicks and keyboard rests select, double-clicks open or collapse, and
 * Create walks down to the startup directory.
 */
#include "ui/gui/CLeftTreeView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <filesystem>

#include "store/StoreReader.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

constexpr int kPathRole = Qt::UserRole;
constexpr int kDriveImageRole = Qt::UserRole + 1;  // -1 for folders
// Set once an item's subfolders are inserted; OpenFolder clears it when a collapse drops them.
constexpr int kListedRole = Qt::UserRole + 2;

// Splits the part of directory after rootPath at each '/', which needs directory to begin with
// rootPath. "/data/stocks/" with root "/" gives data and stocks; the trailing slash adds no empty
// name.
std::vector<std::string> Components(const std::string& directory, const std::string& rootPath) {
    std::vector<std::string> names;
    std::size_t start = rootPath.size();
    while (start <= directory.size()) {
        const std::size_t slash = directory.find('/', start);
        if (slash == std::string::npos) {
            if (start < directory.size()) names.push_back(directory.substr(start));
            break;
        }
        names.push_back(directory.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

// Failure leaves the working directory as it was, and callers here ignore the result.
bool SetCurrentDirectory(const std::string& path) {
    std::error_code error;
    fs::current_path(path, error);
    return !error;
}

}  // namespace

CLeftTreeView::CLeftTreeView(ExplorerSettings& settings, CRightListView& list, QWidget* parent)
    : QTreeWidget(parent), settings_(settings), list_(list) {
    setObjectName(QStringLiteral("directoryTree"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Double-clicks go to OpenFolder alone.
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { SelectFolder(item); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenFolder(item); });
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { RefreshImage(item); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { RefreshImage(item); });
    // One shot per rest: keyPressEvent restarts the timer on each move, so only the folder where
    // the keys stop is selected.
    keyboardSelection_.setSingleShot(true);
    keyboardSelection_.setInterval(kKeyboardSelectionDelayMs);
    connect(&keyboardSelection_, &QTimer::timeout, this, [this] { SelectFolder(currentItem()); });
}

QIcon CLeftTreeView::Image(int index) const {
    switch (index) {
        case kOpenFolderImage:
            return style()->standardIcon(QStyle::SP_DirOpenIcon);
        case kDiscImage:
            return style()->standardIcon(QStyle::SP_DriveCDIcon);
        case kHardDiskImage:
            return style()->standardIcon(QStyle::SP_DriveHDIcon);
        default:
            return style()->standardIcon(QStyle::SP_DirClosedIcon);
    }
}

void CLeftTreeView::Create(const std::vector<VolumeRoot>& roots,
                           const std::string& startupDirectory) {
    clear();
    for (const VolumeRoot& root : roots) {
        auto* item = new QTreeWidgetItem(this, {QString::fromStdString(root.text)});
        item->setIcon(0, Image(root.image));
        item->setData(0, kPathRole, QString::fromStdString(root.path));
        item->setData(0, kDriveImageRole, root.image);
    }
    // When RootOf gives no index, the roots stay with nothing selected and the list is not filled.
    const int rootIndex = RootOf(roots, startupDirectory);
    if (rootIndex < 0) return;
    QTreeWidgetItem* current = topLevelItem(rootIndex);
    std::vector<std::string> components =
        Components(startupDirectory, roots[static_cast<std::size_t>(rootIndex)].path);
    std::size_t matched = 0;
    SetCurrentDirectory(FolderPath(current));
    // Each folder on the way is listed and expanded, the startup one included. A missing component
    // stops the walk at the deepest folder found, which stays the working directory. For
    // /data/stocks/ under /, it lists /, /data/ and /data/stocks/.
    while (current) {
        setCurrentItem(current);
        scrollToItem(current->parent() ? current->parent() : current, PositionAtTop);
        const std::string wanted =
            matched < components.size() ? components[matched] : std::string();
        QTreeWidgetItem* next = ListSubfolders(current, wanted);
        current->setExpanded(true);
        if (next) {
            ++matched;
            SetCurrentDirectory(FolderPath(next));
        }
        current = next;
    }
    list_.InitialUpdate();
}

QTreeWidgetItem* CLeftTreeView::ListSubfolders(QTreeWidgetItem* item, const std::string& wanted) {
    // Marked before reading, so an unreadable folder still counts as listed and is not read again
    // until a double-click collapses it.
    item->setData(0, kListedRole, true);
    QTreeWidgetItem* match = nullptr;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator entry(FolderPath(item), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_directory(typeError)) names.push_back(entry->path().filename().string());
    }
    // In name order, as file managers list folders, whatever order the disk keeps.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded =
            QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
        // Names equal but for case fall back to byte order, so Banana always sorts before banana.
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const std::string& name : names) {
        QTreeWidgetItem* child = AddItemToTreeView(name, item);
        if (child && !match && !wanted.empty() && name == wanted) match = child;
    }
    return match;
}

QTreeWidgetItem* CLeftTreeView::AddItemToTreeView(const std::string& name,
                                                  QTreeWidgetItem* parent) {
    if (!parent) return nullptr;
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(name)});
    item->setIcon(0, Image(kClosedFolderImage));
    // A child's path is its parent's path, the name and '/', so paths compare as plain strings in
    // FindItem and ShowCreatedFolder.
    item->setData(0, kPathRole, QString::fromStdString(FolderPath(parent) + name + "/"));
    item->setData(0, kDriveImageRole, -1);
    return item;
}

std::string CLeftTreeView::FolderPath(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

QTreeWidgetItem* CLeftTreeView::FindItem(const std::string& folderPath) const {
    for (QTreeWidgetItemIterator it(const_cast<CLeftTreeView*>(this)); *it; ++it)
        if (FolderPath(*it) == folderPath) return *it;
    return nullptr;
}

void CLeftTreeView::MakeCurrent(QTreeWidgetItem* item) {
    setCurrentItem(item);
    scrollToItem(item);
    // The list reads this working directory, so it must be set before the list is refilled.
    SetCurrentDirectory(FolderPath(item));
    Q_EMIT TitleRequested(QStringLiteral("Corvane [") + item->text(0) + u']');
}

void CLeftTreeView::ListSecuritiesOf(QTreeWidgetItem* item) {
    const std::string path = FolderPath(item);
    std::error_code error;
    // A folder that is not a data directory leaves the list as the caller cleared it.
    if (!fs::is_directory(path, error) || !StoreReader::IsDataDirectory(path)) return;
    WaitCursor wait;
    settings_.lastDirectory = path;
    list_.ListDirectory();
    list_.ClearSortMarks();
}

void CLeftTreeView::SelectFolder(QTreeWidgetItem* item) {
    if (!item) return;
    MakeCurrent(item);
    list_.RemoveAllRows();
    list_.ShowSecurities();
    ListSecuritiesOf(item);
}

bool CLeftTreeView::SelectNewSubfolder(const std::string& name) {
    QTreeWidgetItem* parent = currentItem();
    if (!parent) return false;
    // A listed parent only gains the new item, at the end rather than in name order. An unlisted
    // parent is listed whole and the folder is found by name, giving false when it is not on disk.
    QTreeWidgetItem* item = parent->data(0, kListedRole).toBool() ? AddItemToTreeView(name, parent)
                                                                  : ListSubfolders(parent, name);
    if (!item) return false;
    parent->setExpanded(true);
    SelectFolder(item);
    return true;
}

void CLeftTreeView::OpenFolder(QTreeWidgetItem* item) {
    if (!item) return;
    setCurrentItem(item);
    scrollToItem(item);
    // Collapsing drops the children and the listed mark, so the next open reads the disk afresh.
    if (item->isExpanded()) {
        item->setExpanded(false);
        qDeleteAll(item->takeChildren());
        item->setData(0, kListedRole, false);
        RefreshImage(item);
        return;
    }
    // Collapsed with the arrow but still listed: it is expanded again without changing the current
    // folder or the list.
    if (item->data(0, kListedRole).toBool()) {
        item->setExpanded(true);
        return;
    }
    MakeCurrent(item);
    list_.RemoveAllRows();
    ListSubfolders(item, {});
    item->setExpanded(true);
    ListSecuritiesOf(item);
}

void CLeftTreeView::RefreshImage(QTreeWidgetItem* item) {
    const int driveImage = item->data(0, kDriveImageRole).toInt();
    if (driveImage >= 0) return;
    item->setIcon(0, Image(item->isExpanded() ? kOpenFolderImage : kClosedFolderImage));
}

void CLeftTreeView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // HasFocus reports this flag, which, unlike hasFocus(), stays set while a menu holds the
    // focus.
    focused_ = true;
    Q_EMIT FocusChanged(true);
}

void CLeftTreeView::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    // A menu opening takes the focus for a moment; the commands it offers
    // are for the pane that had it before.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return;
    focused_ = false;
    Q_EMIT FocusChanged(false);
}

void CLeftTreeView::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    // As in file managers, the folder reached with the keys opens once they
    // rest, so repeating arrows do not list every folder on the way.
    if (currentItem() != before) keyboardSelection_.start();
}

void CLeftTreeView::ShowCreatedFolder(const std::string& folderPath) {
    // Prefixes are cut at each '/', so the path needs a closing one to reach its last component.
    std::string path = folderPath;
    if (!path.empty() && path.back() != '/') path += '/';
    QTreeWidgetItem* parent = nullptr;
    // Walk down from the deepest folder listed so far that holds the path.
    for (std::size_t end = path.find('/'); end != std::string::npos;
         end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end + 1);
        if (QTreeWidgetItem* item = FindItem(prefix)) {
            parent = item;
            continue;
        }
        // A prefix whose parent is missing or not yet listed ends the walk; that folder appears
        // once its parent is listed.
        if (!parent || !parent->data(0, kListedRole).toBool()) return;
        // The prefix without the parent's path and the closing '/'. With /data/ listed,
        // /data/new/sub/ adds new under /data/ and then sub under new.
        const std::string name =
            prefix.substr(FolderPath(parent).size(), prefix.size() - FolderPath(parent).size() - 1);
        parent = AddItemToTreeView(name, parent);
        // Marked listed so the next prefix can be added below it.
        parent->setData(0, kListedRole, true);
    }
}

}  // namespace corvane
