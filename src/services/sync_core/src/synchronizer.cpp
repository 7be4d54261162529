// Construction, settings, requests and the cutting of batches.

#include "sync_core/synchronizer.h"

#include "carried-transfers.h"
#include "kept-tree.h"
#include "run-content.h"
#include "state-action/network-action.h"
#include "sync-log.h"
#include "sync_core/network-worker.h"
#include "synchronizer-context.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-system.h"
#include "http/client.h"
#include "pestd/assert.h"

#include <QDateTime>
#include <QSettings>
#include <QUuid>

namespace qzsync {

namespace {

constexpr int kActivityIntervalMs = 60'000;
// The HTTP disk cache goes on above the first and off below the second; in between it stays.
constexpr qint64 kCacheOnBytes = 589'299'711;
// The gap to the limit above is 50 MiB less one byte, so free space that hovers around one value
// does not switch the cache at every update. At 550 MiB, for example, the last setting stays.
constexpr qint64 kCacheOffBytes = 512ll * 1024 * 1024;

QString nowIsoText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

} // namespace

// The state action has to exist before setSettings() runs, because that call asks state(), which
// asserts on a null action. The lambda given to the carried transfers reads m_runContent when it
// is called, so it gets the object of the current sync and not the one present at construction.
Synchronizer::Synchronizer(http::Client &client, const pefm::libs::user::IUserId &userId,
                           SyncMode mode)
    : m_client(client),
      m_syncReport(&client, SyncReport::engineConfig()),
      m_keptTree(std::make_unique<KeptTree>()),
      m_userId(userId),
      m_carriedTransfers(std::make_unique<CarriedTransfers>([this] { return m_runContent; })),
      m_mode(mode)
{
    m_archivedEntries.max_load_factor(1.0f);
    m_archivedEntries.rehash(8);
    m_context = std::make_unique<StateActionData>(this);
    m_stateAction = createStateAction(m_context.get(), first(m_mode));
    PESTD_ASSERT(m_stateAction != nullptr);
    m_activityTimer = new QTimer(this);
    m_activityTimer->setInterval(kActivityIntervalMs);
    connect(m_activityTimer, &QTimer::timeout, this, &Synchronizer::activityDebug);
    setUpHeldElsewhereRetry();
    Settings defaults;
    defaults.schemaVersion = loadSchemaVersionFromSettings();
    setSettings(defaults);
    LOG_DEBUG(lcSynchronizer, "Synchronizer's libraryLock path={:?}",
              entry::file::libraryEnumerationLockPath().toStdString());
}

Synchronizer::~Synchronizer()
{
    LOG_DEBUG(lcSynchronizer, "Shutting down Synchronizer!");
    PESTD_ASSERT(isReady(), "Sync destroyed in state {}", state());
}

State Synchronizer::state() const
{
    pestd::assert_true(m_stateAction != nullptr,
                       pestd::source_location {__FILE__, "state", __LINE__, 0});
    return m_stateAction->state();
}

const StateTree *Synchronizer::keptTree() const
{
    return m_keptTree->tree();
}

SchemaVersion Synchronizer::loadSchemaVersionFromSettings()
{
    QSettings store;
    store.beginGroup(QStringLiteral("Experimental"));
    const QString key = QStringLiteral("LatestSchemaVersion");
    // A missing key reads as false and so picks hashOfHashesV3. A stored value that does not
    // convert to bool has the same effect.
    const QVariant value = store.value(key, false);
    bool enableLatest = false;
    if (value.canConvert<bool>()) {
        enableLatest = value.toBool();
        LOG_INFO(lcSynchronizer, "{}={} from config", key, enableLatest);
    }
    const SchemaVersion version
        = enableLatest ? SchemaVersion::hashOfSchemaV4 : SchemaVersion::hashOfHashesV3;
    LOG_INFO(lcSynchronizer, "Synchronizer schema version: {}; enableLatest={}", version,
             enableLatest);
    return version;
}

// A change is taken only while canChangeSettings() allows it and no second batch has begun:
// m_batchNumber is 0 before the first batch, 1 during it and 2 from the next one on. A refusal is
// only logged, so the caller gets no sign of it.
void Synchronizer::setSettings(const Settings &settings)
{
    if (settings == m_settings) {
        LOG_DEBUG(lcSynchronizer, "Updated settings with no changes");
        return;
    }
    if (canChangeSettings(state()) && m_batchNumber <= 1) {
        LOG_DEBUG(lcSynchronizer, "New settings: {}", settings);
        m_settings = settings;
        return;
    }
    LOG_INFO(lcSynchronizer, "Refusing to alter settings (state={}, current batch={})", state(),
             m_batchNumber);
}

void Synchronizer::clearConnectionCache(http::ClearConnectionCacheReason reason)
{
    LOG_DEBUG(lcSynchronizer, "Clearing connection cache ({})", reason);
    m_client.clearConnectionCache(reason);
}

// Keeps the path with a trailing slash so that names can be appended directly: "/data/lib" becomes
// "/data/lib/" and the cache goes to "/data/lib/.cache/". False means that a folder could not be
// made; m_basePath has already changed by then.
bool Synchronizer::setBasePath(const QString &basePath)
{
    m_basePath = basePath;
    if (!m_basePath.endsWith(u'/'))
        m_basePath += u'/';
    FileSystem &fs = FileSystem::instance();
    if (!fs.mkpath(m_basePath))
        return false;
    m_cachePath = m_basePath + QStringLiteral(".cache/");
    m_syncReport.setBasePath(m_basePath);
    return fs.mkpath(m_cachePath);
}

// Without a user id or a usable base path this returns before the merge, so that request is not
// kept. On a blocked disk the request does stay pending, although no sync starts.
void Synchronizer::execute(const QString &basePath, const ExecuteRequest &request)
{
    LOG_INFO(lcSynchronizer, " -- execute requested: {}", nowIsoText());
    if (m_userId.userId().empty()) {
        LOG_WARNING(lcSynchronizer, "No user id set, aborting sync execute");
        return;
    }
    if (!request.toSync.empty())
        LOG_DEBUG(lcSynchronizer, " - entries to sync are: {}", toString(request.toSync));
    if (!setBasePath(basePath)) {
        LOG_WARNING(lcSynchronizer, "Failed to set base path. Aborting sync execute");
        return;
    }
    const ExecuteRequest::IdSet cancelled = m_pendingRequest.merge(request);
    if (!cancelled.empty())
        LOG_WARNING(lcSynchronizer, "cancelled requests for {}", toString(cancelled));
    if (m_diskState != DiskState::Blocked) {
        // isReady() is asked first on purpose: a request that arrives during a running sync must
        // not clear the waiting flag.
        if (isReady() && std::exchange(m_awaitingCarried, false)) {
            // The sync that waits for its carried uploads goes on with this request: it keeps
            // its counts, and its end waits for theirs as before.
            runSync();
        } else if (isReady()) {
            // Batch number 0 makes setupBatch() create a new sync id and run content, and
            // createNetworkWorker() rebuilds the dropped progress object. Resuming a waiting sync
            // skips these resets and so keeps them.
            m_batchNumber = 0;
            m_failureMessage.clear();
            m_setAside.reset();
            m_documentProgress.reset();
            setStatus(Status::Syncing);
            runSync();
        } else {
            m_syncAgain = true;
        }
        return;
    }
    LOG_WARNING(lcSynchronizer, "Unable to run sync, disk state is: {}", m_diskState);
    if (isReady()) {
        // The failure ends the sync that waited for its carried uploads.
        m_awaitingCarried = false;
        setFailure(Status::DiskFull, {});
    }
}

void Synchronizer::releaseEntryLock(const entry::Id &id)
{
    // Rolled back for the holder that asked: what it leaves unchanged would otherwise wait
    // for an edit to be synced.
    if (m_entryLocker.isLocked(id) && canRollBackEntry(state()))
        m_entryLocker.noteHeldElsewhere(id);
    // Its holder is about to change it.
    if (m_runContent)
        m_runContent->forgetUnchanged(id.toByteArray());
    m_stateAction->releaseEntryLock(id);
}

void Synchronizer::setProtocolFlag(uint flag)
{
    m_protocolFlag = flag;
}

// Only sets flags and starts nothing. setupBatch() overwrites both, so a call made during a batch
// counts for what follows it, and one made before is absorbed by the next batch.
void Synchronizer::requestSync()
{
    m_syncAgain = true;
    m_repeatBatch = true;
}

void Synchronizer::pathDeleted(const entry::file::Path &path)
{
    m_deletedPaths.push_back(path);
}

void Synchronizer::runSync()
{
    if (m_diskState == DiskState::Blocked) {
        setFailure(Status::DiskFull, {});
        return;
    }
    if (!isReady()) {
        m_syncAgain = true;
        return;
    }
    setupBatch();
    pestd::assert_true(isReady(), pestd::source_location {__FILE__, "runSync", __LINE__, 0});
    executeState(next(state()));
}

// Moves some or all of m_pendingRequest into m_request, then builds the locker and the network
// worker for it. The worker of the last batch must be gone by then.
void Synchronizer::setupBatch()
{
    m_request.reset();
    m_savedTreePath.clear();
    // Later batches of the same sync keep the id, so it links their requests, while the batch
    // number in jobContext() tells them apart.
    if (m_batchNumber == 0) {
        m_syncId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        m_runContent = std::make_shared<RunContent>();
        m_carriedTransfers->tell(m_runContent);
    }
    // This has to come before m_request is filled, or the ignored ids would be copied into the
    // batch. Each one is still answered through archiveStateChanged() before it is dropped.
    if (m_protocolFlag == uint(ProtocolFlag::Limited) && !m_pendingRequest.toArchive.empty()) {
        LOG_WARNING(lcSynchronizer, "Ignoring {} requests to archive with {}",
                    m_pendingRequest.toArchive.size(), ProtocolFlag::Limited);
        for (const entry::Id &id : m_pendingRequest.toArchive)
            archiveStateChanged(id, {});
        m_pendingRequest.toArchive.clear();
    }
    const entry::Id emptyId;
    if (m_diskState != DiskState::Normal) {
        // A full disk only archives, which frees space.
        for (const entry::Id &id : m_pendingRequest.toArchive) {
            m_request.toSync.insert(id);
            m_request.toArchive.insert(id);
        }
        // Ids waiting to be synced or unarchived stay pending and ask for another batch through
        // m_syncAgain.
        m_pendingRequest.toArchive.clear();
    } else if (m_pendingRequest.toSync.contains(emptyId)) {
        // The empty id gets a batch of its own. With {empty, A, B} pending, this batch takes just
        // the empty id; A and B stay behind and turn m_syncAgain true.
        m_pendingRequest.toSync.erase(emptyId);
        m_request.toSync.insert(emptyId);
    } else {
        m_request = m_pendingRequest;
        // A non-empty toSync makes the batch minimal, so the other ids join it only if it already
        // names entries: sync {A} and archive {B} give {A, B}. With only B to archive, toSync
        // stays empty and the batch is not minimal.
        if (!m_request.toSync.empty()) {
            m_request.toSync.insert(m_request.toArchive.begin(), m_request.toArchive.end());
            m_request.toSync.insert(m_request.toUnarchive.begin(), m_request.toUnarchive.end());
        }
        m_pendingRequest.reset();
    }
    m_syncAgain = !m_pendingRequest.isEmpty();
    m_repeatBatch = false;
    m_minimalSync = !m_request.toSync.empty();
    // Built only once m_request and m_minimalSync are settled, because the locker is handed both.
    m_entryLocker
        = EntryLocker({m_basePath, m_settings.maxLockCount(), &m_tree, m_minimalSync, &m_request});
    m_settings.cloudRequestedVersion.reset();
    LOG_INFO(lcSynchronizer, " -- running sync, batch: {}/{}, minimal:{}", m_batchNumber,
             m_documentProgress ? m_documentProgress->batchCount() : -1, m_minimalSync);
    Q_ASSERT(!m_networkWorker);
    createNetworkWorker();
    m_batchStartTime = QDateTime::currentMSecsSinceEpoch();
    m_batchTimer.start();
    m_activityTimer->start();
}

void Synchronizer::createNetworkWorker()
{
    // A rate limit outlives the batch that met it, so a new worker starts with one job while the
    // limit is set.
    const int jobs = m_rateLimitedUntil ? 1 : m_settings.maxJobCount();
    m_networkWorker = std::make_unique<NetworkWorker>(&m_client, jobs);
    // The progress object lasts for the whole sync, the worker for one batch. The links to the
    // synchronizer are therefore made once, here; repeating them per batch would deliver each
    // signal several times. Those from the worker are made anew and end with it.
    if (!m_documentProgress) {
        m_documentProgress = std::make_unique<DocumentProgress>();
        m_documentProgress->setRateLimited(m_cloudThrottled);
        connect(m_documentProgress.get(), &DocumentProgress::syncProgressChanged, this,
                &Synchronizer::syncProgressChanged);
        connect(m_documentProgress.get(), &DocumentProgress::documentProgress, this,
                &Synchronizer::documentProgress);
    }
    connect(m_networkWorker.get(), &NetworkWorker::jobScheduled, m_documentProgress.get(),
            &DocumentProgress::onJobScheduled);
    connect(m_networkWorker.get(), &NetworkWorker::pathProgress, m_documentProgress.get(),
            &DocumentProgress::onProgress);
    connect(m_networkWorker.get(), &NetworkWorker::transferEnded, m_documentProgress.get(),
            &DocumentProgress::onTransferEnded);
    connect(m_networkWorker.get(), &NetworkWorker::rateLimited, this, &Synchronizer::rateLimited);
    connect(m_networkWorker.get(), &NetworkWorker::cloudThrottled, this, [this](bool throttled) {
        m_cloudThrottled = throttled;
        if (m_documentProgress)
            m_documentProgress->setRateLimited(throttled);
    });
    connect(m_networkWorker.get(), &NetworkWorker::cloudStorageFull, m_documentProgress.get(),
            &DocumentProgress::setCloudFull);
    // A transfer of the last batch that was slow is over with it.
    m_documentProgress->setSlowTransfer(false);
    connect(m_networkWorker.get(), &NetworkWorker::slowTransfer, m_documentProgress.get(),
            &DocumentProgress::setSlowTransfer);
    // Progress counts batches from 0, while code that runs after the increment counts from 1: in
    // the first batch setBatch() got 0 and jobContext() gives 1.
    m_documentProgress->setBatch(m_batchNumber);
    ++m_batchNumber;
}

void Synchronizer::setAvailableDiskSpace(qlonglong available)
{
    const DiskState newState = diskStateFor(available);
    LOG_DEBUG(lcSynchronizer, "Available disk space updated to {}, which results in disk state:{}",
              available, newState);
    m_availableDiskSpace = available;
    if (available > kCacheOnBytes)
        m_client.enableCache(true);
    else if (available < kCacheOffBytes)
        m_client.enableCache(false);
    updateDiskState(newState);
}

void Synchronizer::updateDiskState(DiskState newState)
{
    if (newState == m_diskState)
        return;
    LOG_INFO(lcSynchronizer, "Disk state changed from {} to {}", m_diskState, newState);
    // The new state is stored before setFailure(), so code run from there sees it. Going from
    // Normal to Full interrupts because a batch on a full disk only archives; going from Blocked
    // to Full does not.
    const DiskState old = std::exchange(m_diskState, newState);
    if (isInterruptible(state())
        && (newState == DiskState::Blocked
            || (old == DiskState::Normal && newState == DiskState::Full)))
        setFailure(Status::DiskFull, {});
}

// Each report of true moves the deadline on, and a report of false ends the limit only once the
// deadline has passed; time alone does not end it. With a duration of 60 s, reports of true at 0 s
// and 40 s hold it until 100 s: false at 90 s is ignored, false at 105 s restores the job count.
// The steady clock keeps changes of the wall time out of this.
void Synchronizer::rateLimited(bool limited)
{
    const auto now = std::chrono::steady_clock::now();
    const auto duration = std::chrono::seconds(m_settings.rateLimitDuration);
    if (m_rateLimitedUntil) {
        if (limited) {
            m_rateLimitedUntil = now + duration;
        } else if (*m_rateLimitedUntil <= now) {
            if (m_networkWorker)
                m_networkWorker->setMaxConcurrent(m_settings.maxJobCount());
            m_rateLimitedUntil.reset();
            LOG_INFO(lcSynchronizer, "Exiting rate limited state");
        }
    } else if (limited) {
        if (m_networkWorker)
            m_networkWorker->setMaxConcurrent(1);
        m_rateLimitedUntil = now + duration;
        LOG_INFO(lcSynchronizer, "Entering rate limited state");
    }
}

// The progress object goes out as a raw pointer, and execute() deletes it when a new sync starts,
// so the result must not be kept beyond the sync.
StateActionArgs Synchronizer::actionArgs()
{
    return {m_context.get(), m_basePath, m_documentProgress.get(), m_entryLocker, m_syncReport};
}

// Usable only after setupBatch() has made the worker, which is dereferenced here.
NetworkPair Synchronizer::networkPair()
{
    PESTD_ASSERT(m_networkWorker != nullptr, "no network worker for a network step");
    return {m_client, *m_networkWorker};
}

RequestContext Synchronizer::jobContext() const
{
    return {m_syncId, m_batchNumber, 0};
}

} // namespace qzsync
