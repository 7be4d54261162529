#pragma once

// Shares documents with the desktop: each is exported as a PDF on its own worker into a
// private temporary folder, and once every document the caller announced has come back, the
// files are handed to the desktop in one go. This desktop has no share sheet: the files are
// shown in the file manager (org.freedesktop.FileManager1 on the session bus), or their folder
// is opened where there is no such service. A share's folder stays until the next share
// begins or this object goes. GUI thread only.

#include "entry/qmlentrywrapper.h"
#include "entryfile/entry-id.h"

#include <QDBusConnection>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class ShareNative : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int docsToShare READ docsToShare WRITE setDocsToShare NOTIFY docsToShareChanged)

public:
    explicit ShareNative(QQuickItem *parent = nullptr);
    ~ShareNative() override;

    int docsToShare() const { return m_docsToShare; }
    void setDocsToShare(int count);

    // The bus the file manager is asked on; the session bus unless set.
    void setBus(const QDBusConnection &bus) { m_bus = bus; }
    // Where this share's files go; empty while no share is under way.
    QString folder() const { return m_folder ? m_folder->path() : QString(); }

Q_SIGNALS:
    void shareFailed(const QString &error);
    void docsToShareChanged();
    // The files went to the desktop.
    void shared(const QStringList &paths);

public Q_SLOTS:
    void share(QmlEntryWrapper *entry, const QList<int> &pages, const QString &password,
               bool keepPassword);
    void share(QmlEntryWrapper *entry, const QList<int> &pages, const QString &password)
    {
        share(entry, pages, password, true);
    }
    void share(QmlEntryWrapper *entry, const QList<int> &pages) { share(entry, pages, {}, true); }
    void share(QmlEntryWrapper *entry) { share(entry, {}, {}, true); }
    void exportFinished(const entry::Id &, const QStringList &exportedPaths);

protected:
    // Hands the files to the desktop.
    virtual void shareFileNative(const QStringList &paths);

private:
    // Counts one document of the share as done, with its files or without.
    void documentDone(const QStringList &paths);
    void fail(const QString &error);
    QString reserveTarget(const QString &visibleName);

    int m_docsToShare = 0;
    // Of the share under way.
    QStringList m_collected;
    // Documents asked for, and documents done (with files or without).
    int m_requested = 0;
    int m_done = 0;
    // Results of an earlier share that arrive late are told apart by this.
    quint64 m_share = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::optional<QDBusConnection> m_bus;
};
