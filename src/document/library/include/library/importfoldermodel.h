#pragma once

// The rows of the import dialog: the folders and then the files of one folder, each sorted by
// name. When the folder's contents change on disk only the rows that came or went are
// inserted or removed, so the list keeps its current row and its scroll position. GUI thread
// only.

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QUrl>

#include <vector>

class ImportFolderModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(
        QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        FileNameRole = Qt::UserRole,
        FilePathRole,
        IsFolderRole,
    };
    Q_ENUM(Role)

    // What a typed path names.
    enum PathKind {
        Nothing,
        File,
        Folder,
    };
    Q_ENUM(PathKind)

    explicit ImportFolderModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    // An absolute local path; the model lists it at once and follows its changes.
    void setFolder(const QString &folder);
    QStringList nameFilters() const { return m_nameFilters; }
    // Shell patterns ("*.pdf") for files, matched without case; folders are always listed.
    void setNameFilters(const QStringList &filters);

    // The absolute, cleaned path of what was typed: "~" is the home folder, a relative path
    // is taken from the folder shown.
    Q_INVOKABLE QString resolvePath(const QString &typed) const;
    Q_INVOKABLE PathKind kindOf(const QString &path) const;
    // The file URL of a local path, its special characters escaped.
    Q_INVOKABLE QUrl urlOf(const QString &path) const { return QUrl::fromLocalFile(path); }
    // The folder above the one shown, or the same folder at the root.
    Q_INVOKABLE QString parentFolder() const;
    // The first row from `from` on, wrapping round, whose name starts with the prefix without
    // regard to case; -1 when none does.
    Q_INVOKABLE int findPrefix(const QString &prefix, int from) const;
    // The paths of the files (not the folders) from one row to another, both included, in
    // the order shown; the rows may come in either order and are clipped to the list.
    Q_INVOKABLE QStringList filesBetween(int from, int to) const;

Q_SIGNALS:
    void folderChanged();
    void nameFiltersChanged();
    void countChanged();

private:
    struct Row
    {
        QString name;
        bool isFolder = false;
    };

    std::vector<Row> listFolder() const;
    void refresh();
    void reset();
    void watch();

    QString m_folder;
    QStringList m_nameFilters;
    std::vector<Row> m_rows;
    QFileSystemWatcher m_watcher;
};
