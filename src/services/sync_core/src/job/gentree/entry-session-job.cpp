/*
 * Announces a set of file operations for one entry as a single session, then lets child jobs
 * upload the content. The callers first add the operations; makeRequest sends them as one list. If
 * the reply says the session is complete, the job ends at once, otherwise the children receive the
 * session id and are run by the worker. The session then ends with its last child, and succeeds
 * only if a completed generation has been recorded by then.
 */
#include "job/gentree/entry-session-job.h"

#include "job/gentree/get-entries-job.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/gentree/gentree-util.h"
#include "sync_core/network-worker.h"

#include "http/reply.h"
#include "http/request.h"

#include <QJsonArray>
#include <QJsonObject>

#include <fmt/format.h>

#include <algorithm>

namespace qzsync::gentree {

EntrySessionJob::EntrySessionJob(http::Client *client, RequestContext context, entry::Id id,
                                 const QByteArray &postEntryHash, std::int64_t preEntryGeneration,
                                 NetworkWorker *worker)
    : NetworkJob(client, std::move(context), postEntryHash),
      m_id(std::move(id)),
      m_preEntryGeneration(preEntryGeneration),
      m_worker(worker)
{ }

// An absent hash becomes an empty text, and the request then carries an empty post-entry hash.
EntrySessionJob::EntrySessionJob(http::Client *client, RequestContext context, entry::Id id,
                                 const std::optional<Hash> &postEntryHash,
                                 std::int64_t preEntryGeneration, NetworkWorker *worker)
    : EntrySessionJob(client, std::move(context), std::move(id),
                      postEntryHash ? QByteArray::fromStdString(postEntryHash->toString())
                                    : QByteArray(),
                      preEntryGeneration, worker)
{ }

EntrySessionJob::~EntrySessionJob() = default;

std::string EntrySessionJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreeEntrySession);
}

std::string EntrySessionJob::toString() const
{
    return fmt::format("EntrySession(uuid:{} currentGeneration:{} operations:{} childJobs:{})",
                       m_id.toByteArray().toStdString(), m_preEntryGeneration, m_operations.size(),
                       m_childJobs.size());
}

void EntrySessionJob::addCreateOperation(const std::shared_ptr<PutFileJob> &job)
{
    addFileOperation(OperationType::Create, job);
}

void EntrySessionJob::addUpdateOperation(const std::shared_ptr<PutFileJob> &job)
{
    addFileOperation(OperationType::Update, job);
}

void EntrySessionJob::addFileOperation(OperationType type, const std::shared_ptr<PutFileJob> &job)
{
    // Hash, path and size are copied now, so later changes to the job do not alter the announced
    // operation.
    m_operations.push_back({type, job->hash(), job->path().data(), job->bytesTotal()});
    // A job added twice yields two operations but is connected and stored once. Finished children
    // are counted as distinct pointers, so a job stored twice would make the target 2 while the
    // count stopped at 1, and the session would never end.
    if (std::find(m_childJobs.begin(), m_childJobs.end(), job) != m_childJobs.end())
        return;
    PutFileJob *child = job.get();
    // The lambda holds a plain pointer because a shared one, kept in the child's own connection,
    // would keep the child alive through itself. m_childJobs owns the child instead.
    connect(child, &Task::finished, this, [this, child] { onChildJobFinished(child); });
    // The generation has to arrive before the last child is counted, because that count decides
    // between success and failure.
    connect(child, &PutFileJob::sessionComplete, this, &EntrySessionJob::setCompletedGeneration);
    connect(this, &NetworkJob::aborted, child, &NetworkJob::abort);
    // Queued: the session counts a failed child only after the child's own failure handling
    // (the queue's clean-up included) has returned.
    connect(
        child, &NetworkJob::jobFailed, this, [this, child] { onChildJobFinished(child); },
        Qt::QueuedConnection);
    m_childJobs.push_back(job);
}

void EntrySessionJob::addDeleteOperation(const QByteArray &path)
{
    // A delete has no content, hence the empty hash and zero size, and it adds no child. A session
    // made only of deletes must therefore be complete in the first reply.
    m_operations.push_back({OperationType::Delete, QByteArray(), path, 0});
}

pestd::expected<http::Request, NetworkJob::Failure>
EntrySessionJob::makeRequest(std::string_view endpoint)
{
    // An empty session is refused before anything is sent. Operations must be added before this
    // point, since the list below is built once per request.
    if (m_operations.empty())
        return Failure {path(), ErrorCode::UploadError, 0,
                        QStringLiteral("EntrySession has no operations"), jobId()};
    QJsonArray ops;
    // The list keeps the order in which operations were added. The type goes out as the
    // enumerator's number, so renumbering OperationType would change what the cloud is told.
    for (const Operation &operation : m_operations)
        ops.append(QJsonObject {{key::hash, QString::fromLatin1(operation.hash)},
                                {key::path, QString::fromLatin1(operation.path)},
                                {key::sizeBytes, qint64(operation.sizeBytes)},
                                {key::op, static_cast<int>(operation.type)}});
    http::Request request = createRequest(cloudcalls::gentreeEntrySession, endpoint);
    request.setJsonPayload(QJsonObject {{key::uuid, QString::fromUtf8(m_id.toByteArray())},
                                        {key::preEntryGeneration, qint64(m_preEntryGeneration)},
                                        {key::postEntryHash, QString::fromLatin1(hash())},
                                        {key::ops, ops}},
                           QJsonDocument::Indented);
    request.setHeader(http::Header::qzPath, m_id.toByteArray().toStdString());
    return request;
}

void EntrySessionJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    const auto response = toSessionResponse(body);
    if (!response) {
        fail(ErrorCode::RequestNetworkError, replyStatus(reply),
             logReplyError(response.unwrap_error_as(), toString(), reply, body, "EntrySession"));
        return;
    }
    const Session &session = response->session;
    // The cloud can complete the session in its first reply. The children are then never started,
    // and the generation comes from the reply's library part, which has to be present in this
    // state.
    if (session.state == SessionState::Complete) {
        PESTD_ASSERT(response->library.has_value(), "response->library.has_value()");
        const std::int64_t generation = response->library->generation;
        LOG_DEBUG(lcSynchronizer, " - session:{} for entry:{} completed with generation:{}",
                  session.id, m_id, generation);
        Q_EMIT sessionComplete(generation);
        finish();
        return;
    }
    // A pending session can only be completed by uploads. With no children nothing would ever call
    // onChildJobFinished, and the job would hang, so it fails here.
    if (m_childJobs.empty()) {
        fail(ErrorCode::UploadError, replyStatus(reply),
             QStringLiteral("EntrySession pending state with no child jobs"));
        return;
    }
    std::vector<std::shared_ptr<NetworkJob>> children;
    // Each child needs the session id before the worker can start it, so the ids are set ahead of
    // runChildren.
    for (const auto &child : m_childJobs) {
        child->setSessionId(session.id);
        children.push_back(child);
    }
    // The session stays running until its uploads are done, without holding their place.
    m_worker->runChildren(*this, children);
}

// Runs for every child that ends, whether well or badly, but acts only on the last. With three
// children the first two calls return early and the third settles the session.
void EntrySessionJob::onChildJobFinished(PutFileJob *job)
{
    // A child that reports twice (a failure and a finish) counts once, and ends nothing twice.
    if (!m_finishedChildren.insert(job).second || m_finishedChildren.size() != m_childJobs.size())
        return;
    // The recorded generation decides the outcome, not the number of failed children: if one of
    // two uploads fails but generation 12 was recorded, the session still finishes with 12.
    if (m_completedGeneration) {
        LOG_DEBUG(lcSynchronizer, " - session:{} for entry:{} completed with generation:{}",
                  job->sessionId(), m_id, *m_completedGeneration);
        Q_EMIT sessionComplete(*m_completedGeneration);
        finish();
        return;
    }
    // All children have ended and none brought a generation. The status is 0 because no single
    // reply caused this failure.
    fail(ErrorCode::UploadError, 0, QStringLiteral("EntrySession never recieved session complete"));
}

} // namespace qzsync::gentree
