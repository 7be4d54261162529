/*
 * Gives each document at most one cloud-side job: an entry session for one that still has content,
 * or a delete for one marked for removal from the cloud. A session gathers the uploads and
 * removals of the document's files first and is queued only if there are any. When it completes,
 * its generation goes into the entry node, and once the document has finished, that value is
 * stored as the synced one. The session's result therefore has to reach the node before the
 * document is reported finished.
 */
#include "state-action/gentree/transfers-and-removal.h"

#include "job/gentree/delete-entry-job.h"
#include "job/gentree/entry-session-job.h"
#include "job/gentree/get-file-job.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include "entryfile/helper-functions.h"

#include <algorithm>

namespace qzsync::gentree {

qzsync::State TransfersAndRemovalAction::state() const
{
    return gentree::State::TransfersAndRemoval;
}

void TransfersAndRemovalAction::execute()
{
    // Connected before the base step starts, since a document that finished during its execute()
    // would otherwise not get its synced generation stored.
    connect(this, &StateAction::documentFinished, this,
            [this](const entry::Id &id) { onDocumentFinished(id); });
    qzsync::TransfersAndRemovalAction::execute();
}

// Reads the generation from the node, where the sessionComplete handler put it: a session begun at
// 7 and completed at 8 leaves 8 there, and 8 is stored as synced.
void TransfersAndRemovalAction::onDocumentFinished(const entry::Id &id)
{
    // After its transfers the document is synced at the generation the cloud last gave it.
    EntryNode &entry
        = root().getEntry(id, pestd::source_location {__FILE__, "onDocumentFinished", __LINE__, 0});
    entry.storeSyncedGeneration(entry.serverGeneration());
}

// The final hash decides: a document that keeps content gets a session, even if only some of its
// files are to be removed. With an empty final hash it is deleted if marked for that, and
// otherwise nothing is queued.
void TransfersAndRemovalAction::addUploadOrServerRemoveToTransfer(EntryNode &entry,
                                                                  const Transfers &transfers)
{
    if (!entry.hash(Location::Final).isEmpty())
        addEntrySessionToTransfer(entry, transfers);
    else if (entry.isMarked(Marker::ForServerRemove))
        addDeleteEntryToTransfer(entry, transfers);
}

void TransfersAndRemovalAction::addEntrySessionToTransfer(EntryNode &entry,
                                                          const Transfers &transfers)
{
    // A document the cloud does not have yet starts from generation 0.
    const std::int64_t generation
        = entry.hash(Location::Server).isEmpty() ? 0 : entry.serverGeneration();
    auto session = m_networkWorker.makeJob<EntrySessionJob>(m_jobContext, entry.id(),
                                                            entry.hash(Location::Final).toHex(),
                                                            generation, &m_networkWorker);
    // The handler keeps a plain pointer, so the node has to stay in the tree until the session has
    // reported.
    EntryNode *node = &entry;
    connect(session.get(), &EntrySessionJob::sessionComplete, this,
            [this, node](std::int64_t completed) {
                node->setServerGeneration(completed);
                // The saved tree stands for the library at least as the session left it.
                qint64 &generation = m_context->tree().metadata.generation;
                // Sessions of several documents may complete in any order, and the larger number
                // wins: 12 followed by 11 leaves 12.
                generation = std::max(generation, qint64(completed));
            });
    connectUploadJob(*session, transfers);
    // Removal is tested before upload, so a child with both marks is only deleted. One with
    // neither adds nothing to the session.
    for (const auto &child : entry.children()) {
        if (child->isMarked(Marker::ForServerRemove)) {
            session->addDeleteOperation(child->path());
            continue;
        }
        if (!child->isMarked(Marker::ForUpload))
            continue;
        const NodeHash &final = child->hash(Location::Final);
        const entry::file::Path path(child->path());
        // The upload job is handed to the session below and not put in the worker's queue here.
        auto upload = m_networkWorker.makeJob<PutFileJob>(
            m_jobContext, final.toHex(), path, final.size(),
            entry::file::absolutePath(m_basePath, path), std::string());
        // A file without a server hash is new to the cloud and is created; one with a hash there
        // replaces what the cloud has.
        if (child->hash(Location::Server).isEmpty())
            session->addCreateOperation(upload);
        else
            session->addUpdateOperation(upload);
    }
    // Leaving here means the session is neither queued nor set as the upload job, so the set does
    // not wait for a job that would never run.
    if (!session->hasOperations()) {
        LOG_DEBUG(lcSynchronizer, " - entry session discarded for {}, no operations", entry.path());
        return;
    }
    m_networkWorker.enqueue(session);
    transfers->setUploadJobWithChildren(session);
}

void TransfersAndRemovalAction::addDeleteEntryToTransfer(EntryNode &entry,
                                                         const Transfers &transfers)
{
    auto job = m_networkWorker.makeJob<DeleteEntryJob>(
        m_jobContext, entry::file::Path(entry.path()).entryId(), entry.serverGeneration());
    connect(job.get(), &DeleteEntryJob::entryDeleted, this, [](const entry::Id &id) {
        LOG_DEBUG(lcSynchronizer, " - entry {} successfully deleted", id);
    });
    // The failure is weighed before the document is rolled back (which the failure handling
    // does for it): a rollback that removed the last set first would end the step as a
    // success and drop a failure of the whole batch.
    connectUploadJob(*job, transfers);
    m_networkWorker.enqueue(job);
    transfers->setUploadJob(job);
}

// A finish is dropped when the set is gone, but a failure is passed on with the weak pointer as it
// is, so that onUploadJobFailed runs even then.
void TransfersAndRemovalAction::connectUploadJob(const NetworkJob &job, const Transfers &transfers)
{
    const std::weak_ptr<TransfersForEntry> weak = transfers;
    connect(&job, &Task::finished, this, [this, weak] {
        if (auto set = weak.lock())
            onUploadJobFinished(set);
    });
    connect(&job, &NetworkJob::jobFailed, this,
            [this, weak](const NetworkJob::Failure &failure) { onUploadJobFailed(failure, weak); });
}

// Only builds the job and leaves queueing to the caller. The expected size comes from the final
// hash, which carries it along.
std::shared_ptr<DownloadBlobJob>
TransfersAndRemovalAction::makeDownloadJob(const NodeHash &final, const entry::file::Path &path,
                                           const QString &tempPath)
{
    return m_networkWorker.makeJob<GetFileJob>(m_jobContext, final.toHex(), path,
                                               static_cast<std::uint64_t>(final.size()), tempPath);
}

} // namespace qzsync::gentree
