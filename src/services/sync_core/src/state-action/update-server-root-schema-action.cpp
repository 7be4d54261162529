/*
 * Brings the root's Final hash up to date, ends early if the root has nothing to sync, and
 * otherwise uploads the root schema under that hash. Before the upload, documents whose Final hash
 * lacks a matching schema upload are rolled back and the root hash is computed again. The handlers
 * of the upload job then end the action, with failSync() or finishAndContinue().
 */
#include "state-action/update-server-root-actions.h"

#include "hash-helper.h"
#include "job/upload-schema-job.h"
#include "run-content.h"
#include "sync-log.h"

#include "pestd/assert.h"

namespace qzsync {

// Overwrites the Final hash in place from the root's children, so a change to a child's Final hash
// after this call makes the result stale until it is called again.
void UpdateServerRootSchemaAction::recalculateRootHash(RootNode &root, SchemaVersion version)
{
    root.hash(Location::Final)
        = parentNodeHash(root, Location::Final, SyncMode::Sync1_5, version).first;
}

void UpdateServerRootSchemaAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(4);
    RootNode &root = m_context->tree().root;
    const SchemaVersion version = m_context->settings().schemaVersion;
    LOG_DEBUG(lcSynchronizer, "root markers={}, finalHash={}", readable(root.markers()),
              root.hash(Location::Final).toHex());
    // This comes before hasChangesToSync(), which would otherwise judge a root whose hash is stale
    // or still empty.
    if (root.isMarked(Marker::Rehash) || root.hash(Location::Final).isEmpty()) {
        LOG_DEBUG(lcSynchronizer, " - recalculating root hash...");
        recalculateRootHash(root, version);
    }
    if (!root.hasChangesToSync(version)) {
        LOG_DEBUG(lcSynchronizer, " - no root schema upload needed");
        finishEarly();
        return;
    }
    // The schema published lists every document of the library, the ones still to come too.
    root.restoreWaiting();
    // A library without documents still needs a non-empty root hash to name its schema. A size
    // other than 0 is only logged, and the upload goes on.
    if (root.childCount(Location::Final) == 0) {
        PESTD_ASSERT(!root.hash(Location::Final).isEmpty(), "!root.finalHash.isEmpty()");
        const NodeHash &final = root.hash(Location::Final);
        LOG_INFO(lcSynchronizer, " - hash={}, size={}, stamp={}", final.toHex(), final.size(),
                 final.stamp());
        if (final.size() != 0)
            LOG_CRITICAL(lcSynchronizer, "Oh no! size of empty is tree={} != 0.", final.size());
    }
    // The transfers must be over by now: the check below relies on the documents' hashes and
    // SchemaUploaded marks being settled.
    PESTD_ASSERT(m_networkWorker.pendingTasks().empty(), "m_networkWorker.queuedTaskCount() == 0");
    PESTD_ASSERT(!m_networkWorker.isRunningTasks(), "m_networkWorker.taskCount() == 0");

    // Collected first and rolled back after the loop, because rollbackEntry() is given the root
    // whose entries are being walked here.
    std::map<entry::Id, EntryHashes> violating;
    // A settled document held beside the tree has its Previous hash as the Final and the
    // Server one: it violates nothing.
    for (const auto &entry : root.entriesBesideSettled()) {
        const NodeHash &final = entry->hash(Location::Final);
        // With Final A and Server B, a document is collected unless it is marked SchemaUploaded;
        // with A on both sides, or with an empty Final hash, it is skipped.
        if (final.isEmpty() || final == entry->hash(Location::Server)
            || entry->isMarked(Marker::SchemaUploaded))
            continue;
        // The braces fill EntryHashes by position, and its four fields share one type: a swapped
        // pair would still compile and give wrong reports.
        violating[entry->id()] = {entry->hash(Location::Previous), entry->hash(Location::Server),
                                  entry->hash(Location::Local), final};
    }
    if (!violating.empty()) {
        markSchemaViolatingEntries(violating);
        // The rolled-back documents changed the root's children: the hash that names the
        // schema and is published next must be the hash of the schema actually uploaded.
        recalculateRootHash(root, version);
    }

    // Built with the same version as the recalculated hash and after any rollback, so that the
    // text matches the name it is uploaded under.
    const QByteArray schema = root.createSchema(Location::Final, version);
    // The cloud holds this text under the name from now on, whatever was read under it.
    if (const std::shared_ptr<RunContent> content = m_context->runContent())
        content->forgetSchema(root.hash(Location::Final).toHex());
    auto job = m_networkWorker.makeJob<UploadSchemaJob>(
        jobContext(), root.hash(Location::Final).toHex(), RootNode::id(), schema);
    connect(job.get(), &NetworkJob::jobFailed, this, [this](const NetworkJob::Failure &failure) {
        LOG_WARNING(lcSynchronizer, "Failed to update root schema: {}", failure.toString());
        failSync(Status::CommunicationError,
                 fmt::format("Failed to upload root schema: {}", detailsText(failure.details)));
    });
    // A job that failed may still report that it finished; the isDone() check keeps an action
    // already ended by failSync() from continuing.
    connect(job.get(), &Task::finished, this, [this] {
        if (!isDone())
            finishAndContinue();
    });
    PESTD_ASSERT(root.hash(Location::Local).version().has_value(),
                 "root.localHash.version().has_value()");
    m_networkWorker.enqueue(job);
}

// Reports the mismatches, once as a count under the path "." and once per document, then rolls
// each document back. The root's Final hash is left stale, so the caller has to recalculate it.
void UpdateServerRootSchemaAction::markSchemaViolatingEntries(
    const std::map<entry::Id, EntryHashes> &entries)
{
    LOG_WARNING(lcSynchronizer,
                "Refusing schema upload: {} entry/ies yield different final hash than expected",
                entries.size());
    logReport({SyncReport::ErrorType::SchemaMismatchCount, entry::file::Path("."),
               QString::fromStdString(fmt::format(
                   "{} entry node(s) mismatch between server and final without schema upload",
                   entries.size())),
               nowMs()});
    RootNode &root = m_context->tree().root;
    for (const auto &[id, hashes] : entries) {
        LOG_WARNING(lcSynchronizer,
                    "Hash mismatch for entry {}: prev={}, server={}, local={}, final={}", id,
                    hashes.previous, hashes.server, hashes.local, hashes.final);
        logReport({SyncReport::ErrorType::SchemaHashMismatch, entry::file::Path(id.data()),
                   QString::fromStdString(fmt::format(
                       "final={}:{}, server={}:{}", hashes.final.schemaVersion(),
                       hashes.final.toHex(), hashes.server.schemaVersion(), hashes.server.toHex())),
                   nowMs()});
        EntryNode &entry = QZSYNC_GET_ENTRY(root, id);
        rollbackEntry(root, entry);
        // Marked after the rollback, so that nothing the rollback does to the entry's marks can
        // drop this one.
        entry.mark(Marker::ForceSchemaUpload);
    }
}

} // namespace qzsync
