/*
 * Exports the documents of a share to PDF files in one temporary folder and, once as many are done
 * as docsToShare announced, shows them in the file manager. share() reserves a file name and
 * starts a job on the document's worker; the worker's signal leads through exportFinished() to
 * documentDone(), which failures reach through fail(). The last document resets the counters, so
 * that the next share() begins afresh. docsToShare is to be set before the first share() of
 * several documents, since each finished one is compared with it.
 */
#include "sharenative.h"

#include "log-categories.h"

#include "entry/document.h"
#include "entry/documentworker.h"
#include "entry/exporttask.h"
#include "entry/qmlentrywrapper.h"
#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

ShareNative::ShareNative(QQuickItem *parent) : QQuickItem(parent) { }

ShareNative::~ShareNative() = default;

void ShareNative::setDocsToShare(int count)
{
    if (m_docsToShare == count)
        return;
    m_docsToShare = count;
    Q_EMIT docsToShareChanged();
}

QString ShareNative::reserveTarget(const QString &visibleName)
{
    // Made for the first document of a share that gets this far and used by the later ones. An
    // empty return means failure, which share() reports and counts.
    if (!m_folder) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                   + QStringLiteral("/corvantine-share-XXXXXX"));
        if (!m_folder->isValid()) {
            LOG_WARNING(lcPeApp, "No temporary folder for sharing: {}", m_folder->errorString());
            // Dropped again, so that the next document tries anew and folder() stays empty.
            m_folder.reset();
            return {};
        }
    }
    // Two documents of one name must not write the same file: the name is taken at once by
    // an empty file, which the export then overwrites.
    const QString path
        = ExportTask::uniqueFilePath(m_folder->path(), visibleName, QStringLiteral("pdf"));
    QFile placeholder(path);
    if (!placeholder.open(QIODevice::WriteOnly)) {
        LOG_WARNING(lcPeApp, "Cannot create a file for sharing: {}", placeholder.errorString());
        return {};
    }
    return path;
}

void ShareNative::share(QmlEntryWrapper *entry, const QList<int> &pages, const QString &password,
                        bool keepPassword)
{
    // The count returns to 0 only in documentDone(), when the share is complete; until then
    // further calls join the share under way and its folder stays.
    if (m_requested == 0) {
        // A new share: the files of the previous one go.
        m_folder.reset();
        ++m_share;
    }
    ++m_requested;
    if (!entry) {
        LOG_WARNING(lcPeApp, "No Entry (null) passed to share");
        fail(tr("Unable to share the document"));
        return;
    }
    const std::shared_ptr<Document> document = std::dynamic_pointer_cast<Document>(entry->entry());
    if (!document) {
        LOG_WARNING(lcPeApp, "Not a Document");
        fail(tr("Only documents can be shared"));
        return;
    }
    const QString name = document->visibleName();
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_WARNING(lcPeApp, "No worker");
        fail(tr("Unable to share \"%1\"").arg(name));
        return;
    }
    const QString target = reserveTarget(name);
    if (target.isEmpty()) {
        fail(tr("Unable to share \"%1\"").arg(name));
        return;
    }

    const quint64 share = m_share;
    // The worker may run other exports of the document (an export task's, an earlier
    // share's): only the result of this job counts, and a job reports once. Results arrive
    // queued, so the job's id is known before the first of them.
    auto awaitedJob = std::make_shared<quint64>(0);
    // Connected before the job is requested, so the handler cannot copy the id yet: it shares the
    // number, which is filled in below.
    connect(worker.get(), &IDocumentWorker::exportFinished, this,
            [this, share, name, awaitedJob](quint64 jobId, const entry::Id &id,
                                            const QStringList &paths) {
                if (jobId != *awaitedJob)
                    return;
                // The folder of an earlier share is gone by now, and counting its result here
                // would end the present share too early.
                if (share != m_share)
                    return;
                if (paths.isEmpty()) {
                    LOG_WARNING(lcPeApp, "Export for sharing of {} ended without a file",
                                id.toString());
                    fail(tr("Unable to share \"%1\"").arg(name));
                    return;
                }
                exportFinished(id, paths);
            });

    DocumentWorkerExportSettings settings;
    settings.type = DocumentWorkerExportSettings::Type::Pdf;
    settings.path = target;
    settings.password = password;
    settings.keepPassword = keepPassword;
    // An empty list asks for no page selection at all, rather than for a selection of no pages.
    if (!pages.isEmpty()) {
        settings.pages = pages;
        settings.hasPageSelection = true;
    }
    *awaitedJob = worker->requestExportDocument(settings);
    // The document keeps the worker until the export has run.
    document->retainWorkerUntilCompleted(std::move(worker));
}

void ShareNative::exportFinished(const entry::Id &, const QStringList &exportedPaths)
{
    documentDone(exportedPaths);
}

void ShareNative::fail(const QString &error)
{
    Q_EMIT shareFailed(error);
    documentDone({});
}

void ShareNative::documentDone(const QStringList &paths)
{
    m_collected += paths;
    // With 2 announced, the first document gives 1 < 2 and waits, and the second ends the share.
    // With none announced the count is 0, so a single document ends its share at once.
    ++m_done;
    // A document that failed still counts, so that the others are shared and the next
    // share starts afresh.
    if (m_done < m_docsToShare)
        return;
    // Taken out and cleared before docsToShareChanged and shared go out: a handler that calls
    // share() then finds m_requested at 0 and starts a new share.
    const QStringList collected = m_collected;
    m_collected.clear();
    m_done = 0;
    m_requested = 0;
    setDocsToShare(0);
    if (!collected.isEmpty())
        shareFileNative(collected);
}

void ShareNative::shareFileNative(const QStringList &paths)
{
    Q_EMIT shared(paths);
    // The targets were all reserved in one folder, so the first path's folder stands for every
    // file. documentDone() calls this only with a list that is not empty.
    const QString folder = FileSystem::absolutePath(paths.first());
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));

    // A bus given through setBus() is kept. Without an address in the environment the session bus
    // is not asked for, since libdbus would then try to launch one.
    if (!m_bus && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        m_bus = QDBusConnection::sessionBus();
    // Holds its own copy of the folder, because the reply may call it long after this method has
    // returned.
    const auto openFolder = [folder] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            LOG_INFO(lcPeApp, "No file manager to show the shared files");
    };
    if (!m_bus || !m_bus->isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asked without blocking the GUI thread. The watcher is a child of this object, so if the
    // object goes first, the reply is simply not handled.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [openFolder](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                // A missing file manager service shows up here as an error reply, and the folder
                // is opened instead.
                if (reply.isError()) {
                    LOG_INFO(lcPeApp, "File manager service: {}", reply.error().name());
                    openFolder();
                }
            });
}
