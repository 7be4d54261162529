#pragma once

// The network jobs one document has in flight during a transfers step: at most one commit
// job (the schema upload, or an entry session or deletion), its downloads, the downloads
// that completed and wait to be moved into place, and the files whose failed download is
// replaced by an upload. The actions create and enqueue the jobs; the set only tracks them.

#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace qzsync {

class Node;

class TransfersForEntry : public QObject
{
    Q_OBJECT
public:
    struct FinishedDownload
    {
        entry::file::Path path;
        // path, or path followed by ".remote" for a conflicting file.
        entry::file::Path target;
        QString tempPath;
    };

    explicit TransfersForEntry(const entry::Id &entryId);

    const entry::Id &entryId() const { return m_entryId; }

    void setUploadJob(const std::shared_ptr<NetworkJob> &job);
    // For jobs that own children (schema uploads, entry sessions): the set keeps the job alive
    // and unlinks its own connections once it is aborted.
    template<typename Job>
    void setUploadJobWithChildren(const std::shared_ptr<Job> &job)
    {
        storeUploadJob(job);
        connect(this, &TransfersForEntry::aborted, job.get(), [job] {
            job->abort();
            QMetaObject::invokeMethod(
                job.get(), [raw = job.get()] { QObject::disconnect(raw, nullptr, raw, nullptr); },
                Qt::QueuedConnection);
        });
    }
    void clearUploadJob() { m_uploadJob.reset(); }
    const std::shared_ptr<NetworkJob> &uploadJob() const { return m_uploadJob; }

    void addDownload(const std::shared_ptr<DownloadBlobJob> &job);
    // The download goes on whatever becomes of the set.
    void letDownloadGo(const DownloadBlobJob &job)
    {
        QObject::disconnect(this, nullptr, &job, nullptr);
    }
    void addFinishedDownload(FinishedDownload download)
    {
        m_finishedDownloads.append(std::move(download));
    }
    const QList<FinishedDownload> &finishedDownloads() const { return m_finishedDownloads; }
    bool hasFinishedDownloads() const { return !m_finishedDownloads.isEmpty(); }
    const QList<std::shared_ptr<DownloadBlobJob>> &downloads() const { return m_downloads; }

    void abort();
    bool isAborted() const { return m_aborted; }
    bool hasJobs() const { return m_uploadJob || !m_downloads.isEmpty(); }
    bool isFinished() const
    {
        return !m_uploadJob && m_downloads.size() == m_finishedDownloads.size();
    }

    // A failed download of the file becomes an upload of the local copy.
    bool scheduleReupload(const Node &file);
    const QSet<QByteArray> &reuploads() const { return m_reuploads; }
    void clearReuploads() { m_reuploads.clear(); }

Q_SIGNALS:
    void aborted();

private:
    void storeUploadJob(const std::shared_ptr<NetworkJob> &job);

    std::shared_ptr<NetworkJob> m_uploadJob;
    QList<std::shared_ptr<DownloadBlobJob>> m_downloads;
    QList<FinishedDownload> m_finishedDownloads;
    QSet<QByteArray> m_reuploads;
    entry::Id m_entryId;
    bool m_aborted = false;
};

} // namespace qzsync
