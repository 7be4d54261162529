// The state machine: step changes, success, failure, the end of a batch and the start of
// the next one.

#include "sync_core/synchronizer.h"

#include "carried-transfers.h"
#include "kept-tree.h"
#include "run-content.h"
#include "state-action/network-action.h"
#include "sync-log.h"
#include "sync_core/network-worker.h"
#include "synchronizer-context.h"

#include "filesystem/file-system.h"
#include "http/client.h"
#include "pestd/assert.h"

#include <QCoreApplication>
#include <QDateTime>

namespace qzsync {

class Synchronizer::StateChangeEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = QEvent::User;
    explicit StateChangeEvent(State target) : QEvent(kType), m_target(target) { }
    State target() const { return m_target; }

private:
    State m_target;
};

void Synchronizer::moveToState(State target)
{
    LOG_DEBUG(lcSynchronizer, " - scheduling state change: {} -> {}", state(), target);
    Q_ASSERT(!m_stateChangeEvent);
    pestd::assert_true(isValid(target),
                       pestd::source_location {__FILE__, "moveToState", __LINE__, 0});
    m_stateChangeEvent = new StateChangeEvent(target);
    QCoreApplication::postEvent(this, m_stateChangeEvent, Qt::NormalEventPriority);
}

void Synchronizer::nextState()
{
    moveToState(next(state()));
}

bool Synchronizer::event(QEvent *event)
{
    if (event == m_stateChangeEvent && m_stateChangeEvent != nullptr) {
        const State target = m_stateChangeEvent->target();
        m_stateChangeEvent = nullptr;
        executeState(target);
        return true;
    }
    Q_ASSERT(event->type() < QEvent::User);
    return QObject::event(event);
}

void Synchronizer::executeState(State target)
{
    const State current = state();
    PESTD_ASSERT(current < target, "Invalid state transition from {} to {}", current, target);
    Q_ASSERT(!m_stateChangeEvent);
    LOG_DEBUG(lcSynchronizer, "{} (from {}, {} node(s) in root)", target, current,
              m_tree.root.entriesBesideSettled().size() + m_tree.root.settled().size());
    setState(target);
    Q_EMIT stateTransition(current, state());
    m_stateAction->execute();
}

void Synchronizer::retireAction(std::unique_ptr<StateAction> action)
{
    if (!action)
        return;
    // It may be inside one of its own signals: it goes from the event loop.
    QCoreApplication::removePostedEvents(action.get());
    action.release()->deleteLater();
}

void Synchronizer::setState(State target)
{
    PESTD_ASSERT(isValid(target), "Called with invalid state {}", target);
    std::unique_ptr<StateAction> old
        = std::exchange(m_stateAction, createAndConnectStateAction(m_context.get(), target));
    retireAction(std::move(old));
    pestd::assert_true(m_stateAction != nullptr,
                       pestd::source_location {__FILE__, "setState", __LINE__, 0});
    connect(m_stateAction.get(), &StateAction::actionSucceeded, this,
            &Synchronizer::onActionSucceeded);
    connect(m_stateAction.get(), &StateAction::syncFailed, this, &Synchronizer::setFailure,
            Qt::QueuedConnection);
}

std::unique_ptr<StateAction> Synchronizer::createAndConnectStateAction(SyncContext *context,
                                                                       State target)
{
    std::unique_ptr<StateAction> action = createStateAction(context, target);
    const pestd::source_location here {__FILE__, "createAndConnectStateAction", __LINE__, 0};
    pestd::assert_true(action != nullptr, here);
    pestd::assert_true(syncModeOf(action->state()) == syncModeOf(target), here);
    StateAction *raw = action.get();
    connect(raw, &StateAction::requestSync, this, &Synchronizer::requestSync);
    connect(raw, &StateAction::documentFinished, this, &Synchronizer::documentFinished);
    connect(raw, &StateAction::inactiveEntriesChanged, this, &Synchronizer::inactiveEntriesChanged);
    connect(raw, &StateAction::entryFailed, this, &Synchronizer::entryFailed);
    connect(raw, &StateAction::archiveStateChanged, this, &Synchronizer::archiveStateChanged);
    connect(raw, &StateAction::pathDeleted, this, &Synchronizer::pathDeleted);
    return action;
}

void Synchronizer::onActionSucceeded(StateAction::SyncCompleted completed)
{
    if (state() == last(m_mode))
        cleanup();
    else if (completed == StateAction::SyncCompleted::No)
        nextState();
    else
        moveToState(savePreviousTreeState(m_mode));
}

void Synchronizer::resetState()
{
    const State from = state();
    std::unique_ptr<StateAction> old
        = std::exchange(m_stateAction, createAndConnectStateAction(m_context.get(), first(m_mode)));
    Q_EMIT stateTransition(from, state());
    retireAction(std::move(old));
    if (m_stateChangeEvent != nullptr) {
        QCoreApplication::removePostedEvents(this, StateChangeEvent::kType);
        m_stateChangeEvent = nullptr;
    }
    LOG_DEBUG(lcSynchronizer, " - reset to {}", state());
}

void Synchronizer::setFailure(Status result, const std::string &reason)
{
    const std::string suffix
        = reason.empty() ? std::string() : fmt::format(", reason={:?}", reason);
    LOG_WARNING(lcSynchronizer, "Synchronizer failed. result={:s}{}, state={:?}", result, suffix,
                toString(state()));
    if (result > m_status) {
        m_status = result;
        m_failureMessage = reason;
    } else {
        LOG_DEBUG(lcSynchronizer,
                  "Ignoring failure, result={:s} is not higher than current result={:s}", result,
                  m_status);
    }
    cleanup();
}

void Synchronizer::setStatus(Status status)
{
    if (status == m_status)
        return;
    LOG_DEBUG(lcSynchronizer, "Setting status from {:s} to {:s}", m_status, status);
    m_status = status;
    if (status == Status::Syncing)
        Q_EMIT syncStatusChanged(Status::Syncing, QString());
}

void Synchronizer::abortNetwork()
{
    if (auto *network = qobject_cast<NetworkAction *>(m_stateAction.get())) {
        network->abortJobs();
        LOG_DEBUG(lcSynchronizer, "All jobs aborted...");
    }
}

void Synchronizer::requestAbortAndCleanup()
{
    // Suspended, offline or logging out: documents held elsewhere wait for the next sync
    // asked for, instead of starting one.
    m_heldElsewhereTimer->stop();
    if (isReady()) {
        // Nothing runs but the uploads that the sync waits for: no batch would publish them.
        stopAwaitingCarried();
        return;
    }
    LOG_WARNING(lcSynchronizer, "requesting abort in state {}", state());
    setFailure(Status::Aborted, {});
}

void Synchronizer::cleanup()
{
    PESTD_ASSERT(m_status != Status::Success, "Sync should be syncing or failed here!");
    const Status s = m_status;
    const bool stop = isStopStatus(s);
    if (s != Status::Syncing && !stop) {
        LOG_WARNING(lcSynchronizer, "cleanup after failed sync: {:s}", s);
        if (m_documentProgress)
            m_documentProgress->setPhase(0);
        if (!m_networkWorker) {
            // No batch runs (a blocked disk refused it, or the failure came after its batch
            // ended): the result to report is the one the sync has, not a guess.
            Q_EMIT syncStatusChanged(s, QString::fromStdString(m_failureMessage));
            return;
        }
        abortNetwork();
    } else if (stop) {
        for (const entry::Id &id : m_pendingRequest.toArchive)
            archiveStateChanged(id, {});
        m_pendingRequest.reset();
        if (isReady()) {
            LOG_DEBUG(lcSynchronizer, "Synchronizer is already in ready state, nothing to do");
            return;
        }
        LOG_WARNING(lcSynchronizer, "Abort called in state {}", state());
        abortNetwork();
        m_syncAgain = false;
    }
    // No batch of this sync will publish them.
    if (stop)
        m_carriedTransfers->abortAll();

    m_activityTimer->stop();
    LOG_DEBUG(lcSynchronizer, " - cleaning Synchronizer");
    if (m_networkWorker) {
        m_networkWorker->cleanupAll();
        m_networkWorker.reset();
    }
    sendSyncReport(s);
    if (m_runContent)
        m_runContent->endBatch(m_tree.metadata.generation);
    if (!m_savedTreePath.isEmpty())
        m_keptTree->keep(std::exchange(m_savedTreePath, QString()), std::move(m_tree),
                         m_savedTreeFile);
    m_tree = StateTree();
    // They point into the tree just let go.
    m_context->setResolvedEstimates(std::nullopt);
    m_loadedMetadata = TreeMetadata();
    // What the batch changed in the library it changed under these locks.
    if (m_runContent)
        m_runContent->listing().touch(m_entryLocker.taken());
    m_entryLocker.unlockAll();
    noteEntriesHeldElsewhere();
    removeDownloadCache();
    resetState();
    LOG_DEBUG(lcSynchronizer, " - {:.3f}ms spent", double(m_batchTimer.nsecsElapsed()) / 1e6);
    if (m_syncAgain)
        m_batchNumber = 0;
    for (const auto &[id, paths] : std::exchange(m_archivedEntries, {}))
        archiveStateChanged(id, paths);

    const bool repeat = std::exchange(m_repeatBatch, false);
    const bool another = !stop && m_diskState == DiskState::Normal
        && (m_syncAgain || m_entryLocker.lockLimitReached());
    // A sync that went well does not end while an upload that a batch left to go on still
    // moves: the window would say that all is synced. Once it has ended, a batch publishes
    // what it delivered.
    const bool awaitCarried = !another && !stop && s == Status::Syncing
        && m_diskState == DiskState::Normal && !m_carriedTransfers->isEmpty();
    if ((!another && !awaitCarried) || m_batchNumber == 0)
        forgetRun();
    if (another) {
        takeBackRequestForNextBatch(s, repeat);
        QMetaObject::invokeMethod(this, &Synchronizer::runSync, Qt::QueuedConnection);
    } else {
        for (const entry::Id &id : m_request.toArchive)
            archiveStateChanged(id, {});
        // After a failure the documents wait for the next sync asked for: the sync shows
        // its failure, and a cloud that keeps failing is not asked again every second.
        if (s == Status::Syncing)
            retryEntriesHeldElsewhere();
        if (awaitCarried) {
            LOG_INFO(lcSynchronizer, "The sync goes on once the uploads left by its batches end");
            m_awaitingCarried = true;
            m_carriedTransfers->whenAllEnded(
                [this](std::vector<entry::Id> ended) { resumeAfterCarried(std::move(ended)); });
        }
    }
    Q_EMIT pathsDeleted(std::exchange(m_deletedPaths, {}));
    if (!another && !awaitCarried)
        endSync();
    LOG_INFO(lcSynchronizer, " -- execute ended: {}",
             QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}

void Synchronizer::sendSyncReport(Status s)
{
    SyncReport::ReportInfo info;
    info.loadedGeneration = m_loadedMetadata.generation;
    info.currentGeneration = m_tree.metadata.generation;
    info.lastSyncTime = m_loadedMetadata.lastSyncTimestamp;
    info.loadedTreeVersion = m_loadedMetadata.version;
    info.schemaVersion = static_cast<qint32>(m_settings.schemaVersion);
    info.result = s == Status::Syncing ? Status::Success : s;
    info.minimalSync = m_minimalSync;
    m_syncReport.sendReports(info);
}

// The request that the next batch of this sync runs: the rest of the library, or the request
// of a batch to run again, before what was asked for meanwhile.
void Synchronizer::takeBackRequestForNextBatch(Status s, bool repeat)
{
    if (s == Status::Syncing && m_entryLocker.lockLimitReached() && m_request.wholeLibrary) {
        // The rest of the library is still to come: a request for some entries that came
        // meanwhile joins it instead of taking its place, which would leave the rest
        // until the next sync of the whole library.
        ExecuteRequest rest;
        rest.wholeLibrary = true;
        const ExecuteRequest::IdSet cancelled = rest.merge(m_pendingRequest);
        if (!cancelled.empty())
            LOG_WARNING(lcSynchronizer, "cleanup: cancelled requests for {}", toString(cancelled));
        m_pendingRequest = rest;
    } else if (m_syncAgain && (s != Status::Syncing || repeat)) {
        // The failed batch's request goes back in front of what came meanwhile; so does
        // one whose root the cloud refused because it moved on, which published nothing.
        ExecuteRequest again = m_request;
        if (!m_pendingRequest.isEmpty()) {
            const ExecuteRequest::IdSet cancelled = again.merge(m_pendingRequest);
            if (!cancelled.empty())
                LOG_WARNING(lcSynchronizer, "cleanup: cancelled requests for {}",
                            toString(cancelled));
        }
        m_pendingRequest = again;
    }
}

void Synchronizer::removeDownloadCache()
{
    if (m_cachePath.isEmpty())
        return;
    FileSystem &fileSystem = FileSystem::instance();
    if (!m_carriedTransfers->keepsAnyFile()) {
        fileSystem.remove(m_cachePath);
        return;
    }
    // A download that goes on after its batch still writes its file here, or a later batch
    // is to copy the file it wrote.
    const auto files = fileSystem.listRecursive(
        m_cachePath, {}, FileSystem::Files | FileSystem::Hidden | FileSystem::Recursive);
    if (!files)
        return;
    for (const QString &file : files.unwrap_as()) {
        if (!m_carriedTransfers->keeps(m_cachePath + file))
            fileSystem.remove(m_cachePath + file);
    }
}

void Synchronizer::forgetRun()
{
    // The next batch of the same sync goes on over the same connections; a new sync, or
    // none, starts from fresh ones and from nothing known of the cloud.
    clearConnectionCache(http::ClearConnectionCacheReason::Cleanup);
    m_runContent.reset();
    // Only a batch of the same sync builds most of them again.
    m_keptTree->dropSpares();
}

void Synchronizer::endSync()
{
    m_carriedTransfers->forgetDelivered();
    if (m_status == Status::Syncing) {
        m_status = Status::Success;
        if (m_setAside) {
            m_status = m_setAside->first;
            m_failureMessage = m_setAside->second;
        }
    }
    m_setAside.reset();
    Q_EMIT syncStatusChanged(m_status, QString::fromStdString(m_failureMessage));
}

void Synchronizer::resumeAfterCarried(std::vector<entry::Id> ended)
{
    // A sync asked for meanwhile took the documents up already.
    if (!std::exchange(m_awaitingCarried, false) || !isReady())
        return;
    for (const entry::Id &id : ended) {
        if (id.isUuid())
            m_pendingRequest.toSync.insert(id);
    }
    if (!m_pendingRequest.isEmpty()) {
        runSync();
        return;
    }
    forgetRun();
    endSync();
}

void Synchronizer::stopAwaitingCarried()
{
    if (!std::exchange(m_awaitingCarried, false))
        return;
    m_carriedTransfers->abortAll();
    forgetRun();
    m_status = Status::Aborted;
    endSync();
}

void Synchronizer::archiveStateChanged(const entry::Id &entryId,
                                       const entry::file::Paths &updatedPaths)
{
    Q_ASSERT(!entryId.isRoot());
    entry::file::Paths paths = updatedPaths;
    const entry::file::Path metadata = entryId + u".metadata";
    if (std::find(paths.begin(), paths.end(), metadata) == paths.end())
        paths.push_back(metadata);
    LOG_INFO(lcSynchronizer, "Archived state signalled for:{} paths:{}", entryId, paths.size());
    Q_EMIT documentFinished(entryId, paths, {});
}

void Synchronizer::activityDebug()
{
    constexpr std::string_view prefix = "sync activity:";
    LOG_INFO(lcSynchronizer,
             "{} state={} hasMissing={}, hasActive={}, queued={}, isRateLimited={}, (request "
             "isLogout?={}, toSync?={}, toArchive?={}, toUNarchive={})",
             prefix, state(), m_hasMissingHashes,
             m_networkWorker && m_networkWorker->hasActiveJobs(),
             m_networkWorker ? m_networkWorker->pendingTasks().size() : 0,
             m_rateLimitedUntil.has_value(), m_request.isLogout, !m_request.toSync.empty(),
             !m_request.toArchive.empty(), !m_request.toUnarchive.empty());
    if (isRunning(state())) {
        const bool progress = m_documentProgress != nullptr;
        LOG_INFO(lcSynchronizer, "{} batches={}, reported x-fer={}/total={} (byte(s)), deleted={}",
                 prefix, progress ? m_documentProgress->batchCount() : -1,
                 progress ? m_documentProgress->batchTotals().transferred : -1,
                 progress ? m_documentProgress->batchTotals().total : -1, m_deletedPaths.size());
    }
    LOG_INFO(lcSynchronizer,
             "{} previous: generation={}, lastSync={}, .tree ver={}, user={}, {} "
             "child(ren)",
             prefix, m_loadedMetadata.generation, m_loadedMetadata.lastSyncTimestamp,
             m_loadedMetadata.version, m_loadedMetadata.userId,
             m_tree.root.childCount(Location::Previous));
    if (m_tree.metadata.generation > 0) {
        LOG_INFO(lcSynchronizer,
                 "{} server: generation={}, http={:s}, parallel jobs={}, cloud req "
                 "version={}, root hash={}",
                 prefix, m_tree.metadata.generation, m_client.httpVersion(),
                 m_networkWorker ? m_networkWorker->maxConcurrent() : 0,
                 m_settings.cloudRequestedVersion ? int(*m_settings.cloudRequestedVersion) : 0,
                 m_tree.root.hash(Location::Server));
    }
    m_stateAction->activityDebug();
}

} // namespace qzsync
