/*
 * Lists one folder as rows for a view, folders first, and keeps those rows in step with the disk.
 * A new folder replaces all rows through reset, while new name filters or a signal from the
 * watcher go through refresh, which touches only rows that came or went. Both take their rows from
 * listFolder, whose sort order refresh relies on, and both call watch, which points the watcher at
 * the current folder.
 */
#include "library/importfoldermodel.h"

#include "filesystem/file-system.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// Folders before files, then by name without case, then with case so that the order is
// total and two listings of the same folder compare row by row.
bool importRowBefore(const QString &leftName, bool leftFolder, const QString &rightName,
                     bool rightFolder)
{
    if (leftFolder != rightFolder)
        return leftFolder;
    const int folded = QString::compare(leftName, rightName, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return QString::compare(leftName, rightName, Qt::CaseSensitive) < 0;
}

} // namespace

ImportFolderModel::ImportFolderModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ImportFolderModel::refresh);
}

int ImportFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ImportFolderModel::data(const QModelIndex &index, int role) const
{
    // A row past the end gives an invalid QVariant, as does a role the switch does not know.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
        return row.name;
    case FilePathRole:
        return QDir(m_folder).filePath(row.name);
    case IsFolderRole:
        return row.isFolder;
    }
    return {};
}

QHash<int, QByteArray> ImportFolderModel::roleNames() const
{
    return {{FileNameRole, "fileName"}, {FilePathRole, "filePath"}, {IsFolderRole, "isFolder"}};
}

void ImportFolderModel::setFolder(const QString &folder)
{
    // "/a/b/" and "/a/b" clean to the same path, so setting the same folder in another spelling
    // neither resets the view nor emits the signal.
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned == m_folder)
        return;
    m_folder = cleaned;
    reset();
    Q_EMIT folderChanged();
}

void ImportFolderModel::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    // Stored before refresh, since listFolder reads the filters from the member.
    m_nameFilters = filters;
    refresh();
    Q_EMIT nameFiltersChanged();
}

// Turns typed text into a clean path. With the folder "/data/in", "../x.pdf" gives "/data/x.pdf"
// and empty text gives the folder itself. Only "~" alone or before "/" stands for the home folder;
// "~bob" is taken as a relative name.
QString ImportFolderModel::resolvePath(const QString &typed) const
{
    QString path = typed.trimmed();
    if (path.startsWith(QLatin1String("file://")))
        path = QUrl(path).toLocalFile();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QDir(m_folder).filePath(path);
    return QDir::cleanPath(path);
}

ImportFolderModel::PathKind ImportFolderModel::kindOf(const QString &path) const
{
    FileSystem &fileSystem = FileSystem::instance();
    if (fileSystem.isDir(path))
        return Folder;
    return fileSystem.isFile(path) ? File : Nothing;
}

QString ImportFolderModel::parentFolder() const
{
    QDir folder(m_folder);
    // cdUp fails at the root, and the folder then counts as its own parent.
    return folder.cdUp() ? folder.absolutePath() : m_folder;
}

int ImportFolderModel::findPrefix(const QString &prefix, int from) const
{
    const int count = int(m_rows.size());
    if (prefix.isEmpty() || count == 0)
        return -1;
    // The early return above guarantees a count of at least 1, which clamp needs for its bounds.
    // With 5 rows and from 3 the walk tests 3, 4, 0, 1, 2: the start row is tested first and no
    // row twice.
    from = std::clamp(from, 0, count - 1);
    for (int step = 0; step < count; ++step) {
        const int row = (from + step) % count;
        if (m_rows[std::size_t(row)].name.startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

QStringList ImportFolderModel::filesBetween(int from, int to) const
{
    const int count = int(m_rows.size());
    // The ends may come in either order and lie outside the list: 4 and 1 give rows 1 to 4. An
    // empty model makes last -1, so the loop does not run.
    const int first = std::max(0, std::min(from, to));
    const int last = std::min(count - 1, std::max(from, to));
    QStringList paths;
    for (int row = first; row <= last; ++row) {
        if (!m_rows[std::size_t(row)].isFolder)
            paths.append(QDir(m_folder).filePath(m_rows[std::size_t(row)].name));
    }
    return paths;
}

std::vector<ImportFolderModel::Row> ImportFolderModel::listFolder() const
{
    std::vector<Row> rows;
    if (m_folder.isEmpty())
        return rows;
    FileSystem &fileSystem = FileSystem::instance();
    for (const QString &name : fileSystem.entryList(m_folder, {}, FileSystem::Dirs))
        rows.push_back({name, true});
    // The name filters go to the files alone, so that folders stay listed whatever the filter.
    for (const QString &name : fileSystem.entryList(m_folder, m_nameFilters, FileSystem::Files))
        rows.push_back({name, false});
    std::sort(rows.begin(), rows.end(), [](const Row &left, const Row &right) {
        return importRowBefore(left.name, left.isFolder, right.name, right.isFolder);
    });
    return rows;
}

void ImportFolderModel::reset()
{
    beginResetModel();
    m_rows = listFolder();
    endResetModel();
    watch();
    Q_EMIT countChanged();
}

// Both listings are sorted the same way, so one walk over them finds what came and went.
void ImportFolderModel::refresh()
{
    std::vector<Row> fresh = listFolder();
    const int before = int(m_rows.size());
    std::size_t i = 0;
    std::size_t j = 0;
    // Rows a, b, d against a fresh a, c, d: a matches, b sorts before c and is removed at row 1, c
    // is inserted at row 1, and d matches. A file that became a folder of the same name counts as
    // one insertion and one removal.
    while (i < m_rows.size() || j < fresh.size()) {
        const bool oldLeft = i < m_rows.size();
        const bool newLeft = j < fresh.size();
        if (oldLeft && newLeft && m_rows[i].name == fresh[j].name
            && m_rows[i].isFolder == fresh[j].isFolder) {
            ++i;
            ++j;
        } else if (oldLeft
                   && (!newLeft
                       || importRowBefore(m_rows[i].name, m_rows[i].isFolder, fresh[j].name,
                                          fresh[j].isFolder))) {
            // i stays where it is, as the erase moves the next old row into its place.
            beginRemoveRows({}, int(i), int(i));
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
            endRemoveRows();
        } else {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), fresh[j]);
            endInsertRows();
            ++i;
            ++j;
        }
    }
    // A folder that is removed and made again is no longer watched.
    watch();
    // One row gone and one come leaves the count equal, and no signal is sent.
    if (int(m_rows.size()) != before)
        Q_EMIT countChanged();
}

void ImportFolderModel::watch()
{
    // Leaves a watcher that already holds just this folder untouched; otherwise the old paths go
    // first, so that at most one folder is watched.
    const QStringList watched = m_watcher.directories();
    if (watched.size() == 1 && watched.first() == m_folder)
        return;
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    if (!m_folder.isEmpty() && FileSystem::instance().isDir(m_folder))
        m_watcher.addPath(m_folder);
}
