// The archiving part of the build local tree step: a requested archive or unarchive is
// carried out once the document is hashed, and an archive marker that disagrees with the
// token on disk is repaired.

#include "state-action/build-local-tree-action.h"

#include "cloudarchive.h"
#include "sync-log.h"

#include "entryfile/entry-files.h"

namespace qzsync {

// Settles one locked document by comparing three things: the token on disk, the Archived mark and
// the pending requests. The cases are tried in a fixed order (mismatch, archive, unarchive, plain
// refresh), and one call runs at most one of them.
void BuildLocalTreeAction::handleArchiving(EntryNode &entry)
{
    const entry::Id id = entry.id();
    Q_ASSERT(m_lockedEntries.isLocked(entry.id()));
    const entry::Files files(m_basePath, id);
    ExecuteRequest &request = m_context->request();
    const bool unarchiveRequested = request.toUnarchive.contains(id);
    const bool archiveRequested = request.toArchive.contains(id);
    const bool onDisk = files.isCloudArchived();
    const bool marked = entry.isMarked(Marker::Archived);
    // Read before the repair is handed the entry to change. The failed archive branch further down
    // compares the two hashes afresh instead.
    const bool settled = entry.hash(Location::Local) == entry.hash(Location::Server);

    if (onDisk != marked) {
        // A mismatch goes before any request. Both are dropped here, and the repair puts one back
        // if it needs another sync to finish.
        request.toArchive.erase(id);
        request.toUnarchive.erase(id);
        LOG_WARNING(lcSynchronizer,
                    "mismatch with node marking and token on disk:{} disk: {} marked:{}", id,
                    onDisk, marked);
        // The repair stands left of the && because it has to run whether or not the hashes agreed;
        // only the signal depends on them.
        if (handleMismatchInArchiving(entry, files) && settled)
            Q_EMIT archiveStateChanged(id, {});
        return;
    }
    // An id in both sets falls through to the unarchive branch, so unarchiving wins.
    if (archiveRequested && !unarchiveRequested) {
        const std::optional<ArchiveError> error
            = archiveEntry(files, entry, ArchiveMode::NotArchived);
        if (!error) {
            request.toArchive.erase(id);
            LOG_INFO(lcSynchronizer, "Archived entry: {}", id);
        } else if (*error == ArchiveError::RequiresSyncBeforeFinish) {
            // The request stays in toArchive here, while success and the other errors erase it.
            LOG_INFO(lcSynchronizer, "Archived entry {} requires sync before finished", id);
        } else {
            LOG_WARNING(lcSynchronizer, "Unable to archive: {} error: {}", id, *error);
            request.toArchive.erase(id);
            if (entry.hash(Location::Local) == entry.hash(Location::Server))
                Q_EMIT archiveStateChanged(id, {});
        }
        return;
    }
    if (unarchiveRequested) {
        LOG_INFO(lcSynchronizer, "Unarchive entry: {}", id);
        switch (tryToUnarchive(files, entry)) {
        case UnarchiveResult::Unarchived:
            request.toUnarchive.erase(id);
            Q_EMIT archiveStateChanged(id, {});
            break;
        case UnarchiveResult::Failed:
            request.toUnarchive.erase(id);
            break;
        // The request is kept, as the content has yet to be downloaded. Unarchived and Failed both
        // drop it, but only Unarchived emits the signal.
        case UnarchiveResult::MarkedForRedownload:
            break;
        }
        return;
    }
    // Disk and mark agree by now and nothing is requested, so testing the token alone is enough.
    if (onDisk)
        updateArchivedEntry(entry);
}

// Tries to complete the archive first and falls back to unarchiving. True means the document ended
// in one of the two states now; false means that it waits for a sync or that both attempts failed.
bool BuildLocalTreeAction::handleMismatchInArchiving(EntryNode &entry, const entry::Files &files)
{
    const entry::Id id = entry.id();
    ExecuteRequest &request = m_context->request();
    const std::optional<ArchiveError> error
        = archiveEntry(files, entry, ArchiveMode::PartiallyArchived);
    if (!error) {
        LOG_DEBUG(lcSynchronizer, "Archived entry {} completed", id);
        return true;
    }
    if (*error == ArchiveError::RequiresSyncBeforeFinish) {
        LOG_DEBUG(lcSynchronizer, "Archived entry: {} with resolution: {}", id, *error);
        // Opposite requests cancel out: an id found in toUnarchive is only taken out, and
        // toArchive gets the id only when there was none.
        if (request.toUnarchive.erase(id) == 0)
            request.toArchive.insert(id);
        return false;
    }
    const UnarchiveResult unarchived = tryToUnarchive(files, entry);
    LOG_WARNING(lcSynchronizer, "unable to archive {} with error {}, unarchive instead: {}", id,
                *error, unarchived);
    if (unarchived == UnarchiveResult::MarkedForRedownload) {
        // The mirror of the case above: a waiting archive request is cancelled, otherwise an
        // unarchive request is added.
        if (request.toArchive.erase(id) == 0)
            request.toUnarchive.insert(id);
        return false;
    }
    return unarchived == UnarchiveResult::Unarchived;
}

} // namespace qzsync
