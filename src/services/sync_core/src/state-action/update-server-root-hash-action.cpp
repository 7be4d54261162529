/*
 * Publishes the root's Final hash and takes over the generation the cloud answers with. execute()
 * only queues the job; the action goes on from the uploaded handler, or hands a failure to
 * onNetworkJobFailed().
 */
#include "state-action/update-server-root-actions.h"

#include "job/upload-roothash-job.h"
#include "sync-log.h"
#include "sync_core/entry-locker.h"

#include "pestd/assert.h"

namespace qzsync {

void UpdateServerRootHashAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(4);
    StateTree &tree = m_context->tree();
    const NodeHash &final = tree.root.hash(Location::Final);
    PESTD_ASSERT(!final.isEmpty(), "!root.finalHash.isEmpty()");
    // A batch cut at the lock limit is followed by another: the other devices hear of the
    // library once, after the last one.
    const bool broadcast = !m_lockedEntries.lockLimitReached();
    const QByteArray hexHash = final.toHex();
    // The generation sent is the one held before this upload. It is replaced only in the uploaded
    // handler, so a failed upload leaves the tree's generation as it was.
    auto job = m_networkWorker.makeJob<UploadRootHashJob>(jobContext(), hexHash,
                                                          tree.metadata.generation, broadcast);
    connect(job.get(), &NetworkJob::jobFailed, this,
            &UpdateServerRootHashAction::onUploadHashFailed);
    connect(job.get(), &UploadRootHashJob::uploaded, this, [this, hexHash](qint64 generation) {
        LOG_DEBUG(lcSynchronizer, " - uploaded new root hash {}, got generation {}", hexHash,
                  generation);
        // Stored before finishAndContinue(), so that whatever runs next already finds the new
        // generation in the tree.
        m_context->tree().metadata.generation = generation;
        finishAndContinue();
    });
    m_networkWorker.enqueue(job);
}

void UpdateServerRootHashAction::onUploadHashFailed(const NetworkJob::Failure &failure)
{
    LOG_DEBUG(lcSynchronizer, " - onUploadHashFailed: {}", failure.toString());
    onNetworkJobFailed(failure);
}

} // namespace qzsync
