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
    WaitingEntries &waiting = root.waiting();
    // Documents wait beside the resolution's own list of candidates: without it, the list is
    // made of the tree, which then holds them as the server build left them.
    if (!resolved)
        root.restoreWaiting();
    const DownloadEstimates list = resolved ? std::move(*resolved) : collectDownloadEstimates(root);
    const std::vector<WaitingEntries::Candidate> &order = waiting.checkOrder();
    if (list.empty() && order.empty()) {
        LOG_DEBUG(lcSynchronizer, "No modified entries in {}", state());
        finishAndContinue();
        return;
    }
    const auto estimateOfWaiting = [](const WaitingEntries::Candidate &candidate) {
        return DownloadEstimate {candidate.entry, candidate.bytes, candidate.bytes, false, true};
    };
    const std::optional<qint64> space = m_context->availableDiskSpace();
    const bool hasBudget = space.has_value();
    const qint64 available = space.value_or(0);
    qint64 diskBudget = available - kDiskReserve;
    qint64 cacheBudget = available - kCacheReserve;
    bool exceeded = false;
    LOG_DEBUG(lcSynchronizer,
              "Check disk space, budget available:{} disk budget:{} cache budget:{}", hasBudget,
              diskBudget, cacheBudget);

    // The candidates of the list and the documents that wait, in one order.
    const auto waitingFirst = [&](std::size_t at, std::size_t nextWaiting) {
        if (nextWaiting == order.size())
            return false;
        return at == list.size() || inCheckOrder(estimateOfWaiting(order[nextWaiting]), list[at]);
    };
    const DownloadEstimate first
        = waitingFirst(0, 0) ? estimateOfWaiting(order.front()) : list.front();
    // Whether the tree is dirty is a walk over every node of the library: asked only of a
    // batch whose first candidate does not fit.
    if (hasBudget
        && ((first.cacheBytes > 0 && first.cacheBytes > cacheBudget)
            || (first.diskBytes > 0 && first.diskBytes > diskBudget))
        && !root.isDirty()) {
        LOG_INFO(lcSynchronizer, "First entry exceeds budget {}|{}, entry:{}|{}", diskBudget,
                 cacheBudget, first.cacheBytes, first.diskBytes);
        resolveAllAndFailForRoom(root, list, order);
        return;
    }
    // In the order of the room they take, not of the library: the nodes of each candidate
    // are asked for a few turns ahead of it. A rollback copies its files' Server hashes.
    const CandidateEntries candidates {list};
    std::size_t nextWaiting = 0;
    for (std::size_t at = 0; at < list.size() || nextWaiting < order.size();) {
        const bool fromWaiting = waitingFirst(at, nextWaiting);
        if (!fromWaiting)
            fetchAhead(candidates, at);
        const DownloadEstimate candidate
            = fromWaiting ? estimateOfWaiting(order[nextWaiting++]) : list[at++];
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
        if (fromWaiting) {
            // One that the whole way would roll back before asking the locker stays out of the
            // tree, as the rollback would leave it; any other comes in and takes its turn.
            if (staysWaiting(exceeded, *candidate.entry))
                continue;
            std::unique_ptr<EntryNode> node = waiting.release(nextWaiting - 1);
            PESTD_ASSERT(node != nullptr, "a waiting candidate not in the list");
            root.insertEntry(std::move(node));
        }
        EntryNode &entry = *candidate.entry;
        LOG_DEBUG(lcSynchronizer, "Check entry:{} new download:{} disk:{} cache:{}", entry.path(),
                  candidate.hasLocal, candidate.diskBytes, candidate.cacheBytes);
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
    waiting.dropReleased();
    deferWaiting(root);
    finishAndContinue();
}

// A batch whose first candidate does not fit ends with the tree as the whole resolution
// leaves it, failed for the room it lacks.
void CheckDownloadsAction::resolveAllAndFailForRoom(
    RootNode &root, const DownloadEstimates &list,
    const std::vector<WaitingEntries::Candidate> &order)
{
    std::vector<EntryNode *> unresolved;
    for (const WaitingEntries::Candidate &candidate : order)
        unresolved.push_back(candidate.entry);
    root.restoreWaiting();
    for (const DownloadEstimate &candidate : list) {
        if (candidate.unresolved)
            unresolved.push_back(candidate.entry);
    }
    for (EntryNode *entry : unresolved)
        resolveNewDownload(*entry);
    failSync(Status::DiskFull, {});
}

// The documents still to come that no candidate's turn took in wait for a later batch.
void CheckDownloadsAction::deferWaiting(RootNode &root)
{
    WaitingEntries &waiting = root.waiting();
    if (!waiting.empty()) {
        // What their rollbacks would have done.
        LOG_DEBUG(lcSynchronizer, " - deferring download of {} documents still to come",
                  waiting.size());
        waiting.setPhase(WaitingEntries::Phase::Deferred);
        root.mark(Marker::Rehash);
        if (!m_context->archivedEntries().empty()) {
            for (const WaitingEntries::Item &item : waiting.items())
                abortArchivingForEntry(*m_context, *item.entry);
        }
    }
}

// Whether shouldRollback would say so of a document still to come without asking the locker
// for it.
bool CheckDownloadsAction::staysWaiting(bool exceeded, const EntryNode &entry) const
{
    if (exceeded || m_context->request().isLogout || m_lockedEntries.refusesEveryDocument())
        return true;
    if (!m_context->isDiskFull())
        return false;
    const auto &serverVersion = entry.hash(Location::Server).version();
    return serverVersion && *serverVersion < SchemaVersion::hashOfHashesV3;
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
