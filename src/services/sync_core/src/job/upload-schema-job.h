#pragma once

// The sync1_5 upload of one document schema (or the root's). It may own the blob uploads of
// the document's changed files and says through readyToRun when all of them have finished,
// so that a schema never reaches the cloud before the contents it names.

#include "sync_core/job/network-job.h"
#include "sync_core/job/upload-blob-job.h"

#include "entryfile/entry-id.h"

#include <QList>

#include <memory>

namespace qzsync {

class NetworkWorker;

class UploadSchemaJob : public NetworkJob
{
    Q_OBJECT
public:
    UploadSchemaJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                    entry::Id id, QByteArray schema);
    ~UploadSchemaJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_id.toByteArray()); }
    qint64 bytesTotal() const override { return m_schema.size(); }
    std::string endpoint() const override;

    void setRecoveredMissingHash(bool recovered) { m_recoveredMissingHash = recovered; }
    void addChildJob(const std::shared_ptr<UploadBlobJob> &job);
    bool hasChildJobs() const { return !m_childJobs.isEmpty(); }
    void enqueueChildJobs(NetworkWorker &worker);
    const QList<std::shared_ptr<UploadBlobJob>> &childJobs() const { return m_childJobs; }
    // The blobs of the children that ended well so far: the cloud holds them.
    const QList<QByteArray> &deliveredChildren() const { return m_deliveredChildren; }
    // The child goes on alone: neither its end nor its failure reaches this job any more,
    // nor this job's abort the child.
    void letChildGo(const UploadBlobJob &child);
    const entry::Id &id() const { return m_id; }

public Q_SLOTS:
    void childJobFinished();

Q_SIGNALS:
    void readyToRun();

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;

private:
    entry::Id m_id;
    qint32 m_finishedChildren = 0;
    QByteArray m_schema;
    QList<std::shared_ptr<UploadBlobJob>> m_childJobs;
    QList<QByteArray> m_deliveredChildren;
    bool m_recoveredMissingHash = false;
};

} // namespace qzsync
