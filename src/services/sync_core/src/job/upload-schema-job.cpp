/*
 * Uploads a schema held in memory, after the blob uploads added to it as children. Each child's
 * end is counted, and readyToRun is emitted when the count reaches the number of children; whoever
 * runs the job acts on that signal. A child's failure is passed on as this job's own, and this
 * job's abort reaches the children.
 */
#include "job/upload-schema-job.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/common.h"
#include "sync_core/network-worker.h"

#include "http/reply.h"

namespace qzsync {

UploadSchemaJob::UploadSchemaJob(http::Client *client, RequestContext context,
                                 const QByteArray &hexHash, entry::Id id, QByteArray schema)
    : NetworkJob(client, std::move(context), hexHash),
      m_id(std::move(id)),
      m_schema(std::move(schema))
{ }

UploadSchemaJob::~UploadSchemaJob() = default;

std::string UploadSchemaJob::endpoint() const
{
    return filePathFromHash(QByteArrayView(hash()));
}

void UploadSchemaJob::addChildJob(const std::shared_ptr<UploadBlobJob> &job)
{
    // A raw pointer, because a shared one captured in the child's own connection would keep the
    // child alive through itself.
    const UploadBlobJob *child = job.get();
    connect(child, &Task::finished, this, [this, child] {
        // An aborted child ends as well, with nothing sent whole.
        if (!child->isAborted())
            m_deliveredChildren.append(child->hash());
        childJobFinished();
    });
    connect(job.get(), &NetworkJob::jobFailed, this, &NetworkJob::jobFailed);
    connect(this, &NetworkJob::aborted, job.get(), &NetworkJob::abort);
    m_childJobs.append(job);
}

void UploadSchemaJob::enqueueChildJobs(NetworkWorker &worker)
{
    for (const auto &job : m_childJobs)
        worker.enqueue(job);
}

// The child stays in m_childJobs. If one of three is let go before its end, the count stops at 2
// and readyToRun comes only if childJobFinished is called for it some other way.
void UploadSchemaJob::letChildGo(const UploadBlobJob &child)
{
    QObject::disconnect(&child, nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, &child, nullptr);
}

void UploadSchemaJob::childJobFinished()
{
    // Aborting this job ends its children as well, and their ends must not make it ready to run.
    if (isAborted())
        return;
    // All children have to be added before the first one ends: with one added and ended, 1 equals
    // 1 and the signal comes early. Without children it is not emitted at all.
    if (++m_finishedChildren == m_childJobs.size())
        Q_EMIT readyToRun();
}

pestd::expected<http::Request, NetworkJob::Failure>
UploadSchemaJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::syncPutFile, endpoint);
    setCrc32cHeader(request, generateXGoogHash(m_schema));
    setSchemaFileNameHeader(request, m_id);
    request.setMode(http::RedirectMode::Follow);
    request.setPayload(m_schema);
    if (m_recoveredMissingHash)
        request.setHeader(http::Header::qzRecoveredMissingHash, "true");
    return request;
}

void UploadSchemaJob::requestSucceeded(const http::Reply &)
{
    reportProgress(bytesTotal(), bytesTotal(), ProgressType::Upload);
    finish();
}

void UploadSchemaJob::requestFailed(const http::Reply &reply)
{
    // Only a 400 is final here, with the reply's body as details; other failures go to the base
    // class.
    if (!reply.hasStatus(400)) {
        NetworkJob::requestFailed(reply);
        return;
    }
    const QByteArray body = reply.read(10000);
    LOG_WARNING(lcSynchronizer, " -> cloud rejected our upload at {} for {}: {}",
                reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), m_id, body);
    fail(ErrorCode::UploadError, 400, body);
}

} // namespace qzsync
