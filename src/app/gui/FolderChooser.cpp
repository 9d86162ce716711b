/*
 * Opens a directories-only file dialog at the nearest existing folder at or above start, or at the
 * current directory when start is empty. Returns the folder chosen, or an empty string when the
 * dialog is cancelled.
 */
#include "app/gui/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace corvane {

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start,
                     const QString& objectName) {
    QString folder = start.isEmpty() ? QDir::currentPath() : QDir::cleanPath(start);
    // Walks up the parents, so /a/b/missing becomes /a/b if that exists. The walk stops at a root
    // or at an empty string.
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot() && !folder.isEmpty())
        folder = QFileInfo(folder).path();
    QFileDialog chooser(parent, title, folder);
    chooser.setObjectName(objectName);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return QString();
    return chooser.selectedFiles().front();
}

}  // namespace corvane
