/*
 * Runs as a small join over network jobs: every queued job leaves its id in m_pendingJobs, and an
 * answer or a failure takes it out again. The step moves on when the set is empty. Hashes reported
 * missing are looked up among the server hashes of the tree, and the nodes that carry them are
 * marked. A failed check does not fail the batch; the step continues without its answer.
 */
#include "state-action/request-missing-hashes-action.h"

#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include "pestd/assert.h"

#include <QThread>

#include <vector>

namespace qzsync {

namespace {

// The id "." stands for the library as a whole where a document id is expected. It is sent with
// the check job and recognised again when the answer comes back.
const entry::Id &wholeLibrary()
{
    static const entry::Id id(".");
    return id;
}

std::string setText(const ByteArraySet &set)
{
    std::string text = "{";
    for (const QByteArray &hash : set) {
        // A length above 1 means that something already follows the brace, so the separator goes
        // between hashes only: {} for none, {ab, cd} for two.
        if (text.size() > 1)
            text += ", ";
        text += hash.toStdString();
    }
    return text + "}";
}

} // namespace

RequestMissingHashesAction::RequestMissingHashesAction(const StateActionArgs &args,
                                                       NetworkPair network, JobContext jobContext,
                                                       bool minimal)
    : NetworkAction(args, network, std::move(jobContext)), m_minimal(minimal)
{ }

void RequestMissingHashesAction::execute()
{
    const ExecuteRequest &request = m_context->request();
    std::vector<entry::Id> ids;
    ReasonForRequest reason = ReasonForRequest::Other;
    // A logout takes precedence over an archive request, since the whole library includes the
    // entries to archive. With neither, ids stays empty and only the cloud's own list may be asked
    // for.
    if (request.isLogout) {
        LOG_INFO(lcSynchronizer, "Logout request - checking {} entries",
                 m_context->tree().root.entries().size());
        ids.push_back(wholeLibrary());
        reason = ReasonForRequest::Logout;
    } else if (!request.toArchive.empty()) {
        ids.assign(request.toArchive.begin(), request.toArchive.end());
        reason = ReasonForRequest::Archive;
    }
    if (!ids.empty()) {
        if (m_documentProgress)
            m_documentProgress->setPhase(2);
        for (const entry::Id &id : ids)
            addCheckMissingHashJobsForEntry(id, reason);
        LOG_INFO(lcSynchronizer, "{} pending jobs to check files", m_pendingJobs.size());
    }
    // Needs both the setting and the cloud's hint. The return skips finishWhenDone() because the
    // job just queued will call it through its answer or failure.
    if (m_context->settings().checkMissingHashes && m_context->hasMissingHashes()) {
        if (m_documentProgress)
            m_documentProgress->setPhase(2);
        auto job = m_networkWorker.makeJob<DownloadMissingHashesJob>(jobContext());
        connect(job.get(), &DownloadMissingHashesJob::missingHashesDownloaded, this,
                &RequestMissingHashesAction::onMissingHashesAvailable);
        connect(job.get(), &NetworkJob::jobFailed, this,
                &RequestMissingHashesAction::onDownloadMissingHashesFailed);
        // The id is entered before the job is queued. If an answer came first, its erase would
        // find nothing, and the id added afterwards would keep the step from ever finishing.
        m_pendingJobs.insert(job->jobId());
        m_networkWorker.enqueue(job);
        return;
    }
    // Ends the step at once if nothing was queued. With checks still pending it does nothing, and
    // the last answer ends it.
    finishWhenDone();
}

// Spreads the server hashes over as many jobs as their capacity requires. If a job held two
// hashes, five would travel as 2, 2 and 1.
void RequestMissingHashesAction::addCheckMissingHashJobsForEntry(const entry::Id &entryId,
                                                                 ReasonForRequest reason)
{
    auto job = m_networkWorker.makeJob<CheckMissingFilesJob>(jobContext(), entryId, reason);
    const auto add = [&](const Node &node) {
        const NodeHash &server = node.hash(Location::Server);
        // Without a server hash the cloud does not claim to have the node, so there is nothing to
        // check.
        if (server.isEmpty())
            return;
        // Tested before adding, so a further job is made only when there is another hash to put in
        // it.
        if (job->isFull()) {
            submit(job);
            job = m_networkWorker.makeJob<CheckMissingFilesJob>(jobContext(), entryId, reason);
        }
        job->addFile(QString::fromLatin1(server.toHex()));
    };
    const auto addEntry = [&](const EntryNode &entry) {
        add(entry);
        for (const auto &child : entry.children())
            add(*child);
    };
    const RootNode &root = m_context->tree().root;
    if (entryId == wholeLibrary()) {
        add(root);
        for (const auto &entry : root.entries())
            addEntry(*entry);
    } else if (const EntryNode *entry = root.findEntry(entryId)) {
        addEntry(*entry);
    } else {
        LOG_DEBUG(lcSynchronizer, "Entry {} not in server - nothing to check", entryId);
    }
    // Sends the last, partly filled job. It may also be empty, and submit() then drops it.
    submit(job);
}

void RequestMissingHashesAction::submit(const std::shared_ptr<CheckMissingFilesJob> &job)
{
    // An empty job must not leave an id in m_pendingJobs, as no answer would come to remove it.
    if (job->fileCount() == 0)
        return;
    connect(job.get(), &CheckMissingFilesJob::missingHashesDownloaded, this,
            &RequestMissingHashesAction::onMissingHashesAvailable);
    connect(job.get(), &NetworkJob::jobFailed, this,
            &RequestMissingHashesAction::onDownloadMissingHashesFailed);
    LOG_DEBUG(lcSynchronizer, "adding check files job for: {} num: {} ", job->entryId(),
              job->fileCount());
    m_pendingJobs.insert(job->jobId());
    m_networkWorker.enqueue(job);
}

// Receives the answers of both job kinds. It changes the pending set and the tree without a lock,
// hence the check that it runs on this object's thread.
void RequestMissingHashesAction::onMissingHashesAvailable(const ByteArraySet &missingHashes,
                                                          const entry::Id &entryId, quint64 jobId)
{
    PESTD_ASSERT(QThread::currentThread() == thread(), "QThread::currentThread() == thread()");
    LOG_DEBUG(lcSynchronizer, " - missing hashes available: {} for: {}", setText(missingHashes),
              entryId);
    // Done before the answer is looked at, so that one without missing hashes also counts as
    // received.
    m_pendingJobs.erase(jobId);
    if (!missingHashes.empty() && !entryId.isEmpty()) {
        m_context->setHasMissingHashes(true);
        // A copy from which each hash is struck once found; what is left at the end matches no
        // entry or file examined here.
        ByteArraySet left = missingHashes;
        RootNode &root = m_context->tree().root;
        std::vector<EntryNode *> entries;
        if (entryId == wholeLibrary()) {
            for (const auto &entry : root.entries())
                entries.push_back(entry.get());
        } else if (EntryNode *entry = root.findEntry(entryId)) {
            entries.push_back(entry);
        } else {
            LOG_CRITICAL(lcSynchronizer, "Did not find entry node {}", entryId);
        }
        for (EntryNode *entry : entries) {
            const auto examine = [&](Node &node) {
                // The erase is lookup and removal in one. When two nodes share a server hash, only
                // the first one visited is therefore marked.
                if (left.erase(node.hash(Location::Server).toHex()) == 0)
                    return;
                LOG_DEBUG(lcSynchronizer, " - found missing hash in server entry {}", node.path());
                node.mark(Marker::MissingUpstream);
                // It is the document's id that goes in, also when the missing hash belongs to one
                // of its files.
                if (m_minimal)
                    m_context->request().toSync.insert(entry->id());
            };
            examine(*entry);
            for (const auto &child : entry->children())
                examine(*child);
        }
        if (!left.empty())
            LOG_WARNING(lcSynchronizer, " - did not find missing hashes: {}", setText(left));
    }
    finishWhenDone();
}

// Takes the job out of the pending set like an answer would; otherwise the step would wait for it
// forever.
void RequestMissingHashesAction::onDownloadMissingHashesFailed(const NetworkJob::Failure &failure)
{
    LOG_WARNING(lcSynchronizer, " - onDownloadMissingHashesFailed: {}", failure.toString());
    m_pendingJobs.erase(failure.job);
    finishWhenDone();
}

// With jobs 4 and 5 pending, the answer to 4 leaves {5} and nothing happens; the answer to 5
// empties the set and ends the step. The isDone() test keeps a step that has already ended from
// finishing twice.
void RequestMissingHashesAction::finishWhenDone()
{
    if (m_pendingJobs.empty() && !isDone())
        finishAndContinue();
}

} // namespace qzsync
