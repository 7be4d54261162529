#include "state-action/check-downloads-action.h"

#include "resolve-tree-helper.h"
#include "sync-log.h"
#include "walk-ahead.h"

#include "pestd/assert.h"

namespace qzsync {

namespace {

// The candidates' documents, as a walk ahead over a list of them reads them.
struct CandidateEntries
{
    const DownloadEstimates &list;
    std::size_t size() const { return list.size(); }
    const EntryNode *operator[](std::size_t at) const { return list[at].entry; }
};

} // namespace

void CheckDownloadsAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(4);
    RootNode &root = m_context->tree().root;
    std::optional<DownloadEstimates> resolved = m_context->takeResolvedEstimates();
    const DownloadEstimates list = resolved ? std::move(*resolved) : collectDownloadEstimates(root);
    if (list.empty()) {
        LOG_DEBUG(lcSynchronizer, "No modified entries in {}", state());
        finishAndContinue();
        return;
    }
    const std::optional<qint64> space = m_context->availableDiskSpace();
    const bool hasBudget = space.has_value();
    const qint64 available = space.value_or(0);
    qint64 diskBudget = available - kDiskReserve;
    qint64 cacheBudget = available - kCacheReserve;
    bool exceeded = false;
    LOG_DEBUG(lcSynchronizer,
              "Check disk space, budget available:{} disk budget:{} cache budget:{}", hasBudget,
              diskBudget, cacheBudget);

    const DownloadEstimate &first = list.front();
    // Whether the tree is dirty is a walk over every node of the library: asked only of a
    // batch whose first candidate does not fit.
    if (hasBudget
        && ((first.cacheBytes > 0 && first.cacheBytes > cacheBudget)
            || (first.diskBytes > 0 && first.diskBytes > diskBudget))
        && !root.isDirty()) {
        LOG_INFO(lcSynchronizer, "First entry exceeds budget {}|{}, entry:{}|{}", diskBudget,
                 cacheBudget, first.cacheBytes, first.diskBytes);
        // The batch ends with the tree as the whole resolution leaves it.
        for (const DownloadEstimate &candidate : list) {
            if (candidate.unresolved)
                resolveNewDownload(*candidate.entry);
        }
        failSync(Status::DiskFull, {});
        return;
    }
    // In the order of the room they take, not of the library: the nodes of each candidate
    // are asked for a few turns ahead of it. A rollback copies its files' Server hashes.
    const CandidateEntries candidates {list};
    for (std::size_t at = 0; at < list.size(); ++at) {
        fetchAhead(candidates, at, {false, Location::Server});
        const DownloadEstimate &candidate = list[at];
        EntryNode &entry = *candidate.entry;
        LOG_DEBUG(lcSynchronizer, "Check entry:{} new download:{} disk:{} cache:{}", entry.path(),
                  candidate.hasLocal, candidate.diskBytes, candidate.cacheBytes);
        if (!exceeded && hasBudget) {
            if (candidate.cacheBytes > 0 && candidate.cacheBytes > cacheBudget) {
                LOG_INFO(lcSynchronizer, "Not enough cache budget available: {} < {}",
                         candidate.cacheBytes, cacheBudget);
                exceeded = true;
            } else if (candidate.diskBytes > 0 && candidate.diskBytes > diskBudget) {
                LOG_INFO(lcSynchronizer, "Not enough disk budget available: {} < {}",
                         candidate.diskBytes, diskBudget);
                exceeded = true;
            }
        }
        // Its rollback gives every node the state it gives a resolved one.
        if (shouldRollback(exceeded, entry, candidate.hasLocal,
                           candidate.unresolved || entry.isMarked(Marker::ForDownload))) {
            LOG_DEBUG(lcSynchronizer, " - deferring download of {} logout={} used budget={}",
                      entry.path(), m_context->request().isLogout, exceeded);
            rollbackEntry(root, entry);
            continue;
        }
        if (candidate.unresolved)
            resolveNewDownload(entry);
        diskBudget -= candidate.diskBytes;
        cacheBudget -= candidate.cacheBytes;
    }
    finishAndContinue();
}

bool CheckDownloadsAction::shouldRollback(bool exceeded, EntryNode &entry, bool hasLocal)
{
    return shouldRollback(exceeded, entry, hasLocal, entry.isMarked(Marker::ForDownload));
}

bool CheckDownloadsAction::shouldRollback(bool exceeded, EntryNode &entry, bool hasLocal,
                                          bool download)
{
    if (exceeded)
        return true;
    const auto &serverVersion = entry.hash(Location::Server).version();
    if (m_context->isDiskFull() && serverVersion
        && *serverVersion < SchemaVersion::hashOfHashesV3) {
        LOG_WARNING(lcSynchronizer, "Old schema detected when disk is full:{:n}", *serverVersion);
        return true;
    }
    if (hasLocal)
        return false;
    PESTD_ASSERT(download || !m_lockedEntries.isLocked(entry.id()), "{}:{}", entry.id(),
                 toReadable(entry.markers()));
    if (m_context->request().isLogout)
        return true;
    if (!download)
        return false;
    // Refused before the document's id is made: every document still to come that the batch
    // has no lock left for comes here.
    return m_lockedEntries.refusesEveryDocument() || !m_lockedEntries.tryLockChecked(entry.id());
}

} // namespace qzsync
