// Documents that a batch passed by because another holder had their lock: nothing else may
// ask for their sync again (a new document whose files were all written before the batch,
// held for a moment by its document worker, changes no more), so the engine itself syncs
// them once their lock is free.

#include "sync_core/synchronizer.h"

#include "sync-log.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-locker.h"

#include <algorithm>

namespace qzsync {

namespace {

// How often the locks of the passed-by documents are tried while they stay held. Trying a
// lock costs no request to the cloud, so a document held for hours only costs a lock attempt
// a second.
constexpr int kHeldElsewhereRetryMs = 1000;

State buildLocalTreeState(SyncMode mode)
{
    return mode == SyncMode::Sync1_5 ? State(sync1_5::State::BuildLocalTree)
                                     : State(gentree::State::BuildLocalTree);
}

// One attempt, released at once: whether a batch could take the lock now.
bool lockIsFree(const entry::Id &id)
{
    const QString path = entry::Files::lockFilePath(id);
    if (path.isEmpty())
        return false;
    FileLocker probe(path);
    return probe.try_lock();
}

} // namespace

void Synchronizer::setUpHeldElsewhereRetry()
{
    m_heldElsewhereTimer = new QTimer(this);
    m_heldElsewhereTimer->setSingleShot(true);
    m_heldElsewhereTimer->setInterval(kHeldElsewhereRetryMs);
    connect(m_heldElsewhereTimer, &QTimer::timeout, this, &Synchronizer::syncReleasedEntries);
}

void Synchronizer::noteEntriesHeldElsewhere()
{
    // A batch that got past its local tree tried every document it was about: those it did
    // not get are in the locker's list again, and the others need nothing more from here.
    if (hasLocalTree(state()) && state() != buildLocalTreeState(m_mode)) {
        std::erase_if(m_heldElsewhere, [this](const entry::Id &id) {
            return !m_minimalSync || m_request.toSync.contains(id);
        });
    }
    const ExecuteRequest::IdSet &held = m_entryLocker.heldElsewhere();
    if (held.empty())
        return;
    LOG_INFO(lcSynchronizer, "{} document(s) held by another holder, synced once released: {}",
             held.size(), toString(held));
    m_heldElsewhere.insert(held.begin(), held.end());
}

void Synchronizer::retryEntriesHeldElsewhere()
{
    if (!m_heldElsewhere.empty() && m_diskState == DiskState::Normal)
        m_heldElsewhereTimer->start();
}

void Synchronizer::syncReleasedEntries()
{
    // A sync that runs now comes back here from its cleanup; while the disk waits for space
    // or the account has no sync, the documents wait for a sync that is asked for.
    if (m_heldElsewhere.empty() || !isReady() || m_diskState != DiskState::Normal
        || m_protocolFlag == uint(ProtocolFlag::None))
        return;
    if (m_userId.userId().empty()) {
        LOG_INFO(lcSynchronizer, "No user any more, dropping {} document(s) held elsewhere",
                 m_heldElsewhere.size());
        m_heldElsewhere.clear();
        return;
    }
    ExecuteRequest request;
    for (const entry::Id &id : m_heldElsewhere) {
        if (lockIsFree(id))
            request.toSync.insert(id);
    }
    if (request.toSync.empty()) {
        m_heldElsewhereTimer->start();
        return;
    }
    LOG_INFO(lcSynchronizer, "Syncing document(s) released by their other holder: {}",
             toString(request.toSync));
    execute(m_basePath, request);
}

} // namespace qzsync
