// The helper's set-up and its requests: how they are merged, scheduled, handed over or
// refused.

#include "syncinterface/document-sync-interface-helper.h"

#include "syncinterface-log.h"

#include "entry/entry.h"
#include "http/iauthprovider.h"
#include "http/manager.h"
#include "library/library.h"
#include "shared/log.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>

namespace pefm::libs::syncinterface {

namespace {

// Both delays let requests that come close together end up in one run. The shorter one belongs to
// the full sync, see schedule().
constexpr int kFullSyncDelayMs = 10;
constexpr int kEntrySyncDelayMs = 100;
constexpr std::size_t kListedEntries = 20;
// Under two hours since the last success a reconnect asks only for what the cloud changed.
constexpr auto kMinimalSyncWindow = std::chrono::hours(2);
// The first retry after a failure and the longest wait between two; tests shorten both.
constexpr std::chrono::milliseconds kFirstRetry = std::chrono::seconds(5);
constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(5);

// An unset, unreadable, zero or negative variable gives the fallback: "250" means 250 ms, while
// "0" and "5s" both leave the built-in wait in force.
std::chrono::milliseconds retryBound(const char *variable, std::chrono::milliseconds fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? std::chrono::milliseconds(value) : fallback;
}

std::chrono::milliseconds firstRetry()
{
    return retryBound("SYNC_RETRY_FIRST_MS", kFirstRetry);
}

// The longest wait may not fall below the first one, or the doubling in scheduleRetry() would
// shrink the delay. With SYNC_RETRY_FIRST_MS=600000 alone, the default of 300000 is raised to
// 600000 and each wait is ten minutes.
std::chrono::milliseconds longestRetry()
{
    return std::max(firstRetry(), retryBound("SYNC_RETRY_LONGEST_MS", kLongestRetry));
}

// For log lines: up to 20 ids are written out, 21 become "21 entries", and an empty set gives an
// empty text.
std::string describeEntries(const qzsync::ExecuteRequest::IdSet &ids)
{
    if (ids.size() > kListedEntries)
        return fmt::format("{} entries", ids.size());
    std::string text;
    for (const entry::Id &id : ids) {
        if (!text.empty())
            text += ", ";
        text += id.toStdString();
    }
    return text;
}

} // namespace

// Connects just the retry timer and the proxy's two requests. The other signals wait for init(),
// so the owner can connect its own slots and set the resolvers in between.
DocumentSyncInterfaceHelper::DocumentSyncInterfaceHelper(pefm::libs::library::Library &library,
                                                         http::Manager &manager,
                                                         std::unique_ptr<ISynchronizerProxy> proxy)
    : m_retryDelay(firstRetry()),
      m_proxy(std::move(proxy)),
      m_httpManager(manager),
      m_library(library)
{
    m_retryTimer.setSingleShot(true);
    // The window says when the next try comes at the latest: a coarse timer may be late.
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    // The retry asks for the whole library even when the failed run was for a few entries, because
    // execute() has already dropped their names. It goes through requestSync(), so a library that
    // is not ready refuses it like any other request.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        LOG_INFO(lcDocumentSync, "Trying the failed sync again");
        requestSync();
    });
    // The token goes first: requestSync() only starts a timer, so the proxy has been given the
    // current token by the time the run is handed over.
    connect(m_proxy.get(), &ISynchronizerProxy::requestFullSync, this, [this] {
        sendAuthToken();
        requestSync();
    });
    // Nothing is sent to the proxy here. A new token reaches it when the provider signals
    // authTokenChanged, which init() connects.
    connect(m_proxy.get(), &ISynchronizerProxy::requestTokenRefresh, this, [this] {
        LOG_DEBUG(lcDocumentSync,
                  "Synchronizer signalled requestTokenRefresh. Requesting new token");
        m_httpManager.requestTokenRefresh();
    });
}

DocumentSyncInterfaceHelper::~DocumentSyncInterfaceHelper()
{
    // The proxy goes first: no signal of it may reach a helper half gone.
    m_proxy.reset();
}

void DocumentSyncInterfaceHelper::sendAuthToken()
{
    if (pefm::libs::user::IAuthProvider *provider = m_httpManager.authProvider())
        m_proxy->authTokenChanged(provider->authToken());
}

// Call this once for a helper: a second call would connect the signals again and run their slots
// twice.
void DocumentSyncInterfaceHelper::init()
{
    ISynchronizerProxy *proxy = m_proxy.get();
    connect(proxy, &ISynchronizerProxy::pathsDeleted, this,
            &DocumentSyncInterfaceHelper::onPathsDeleted);
    connect(proxy, &ISynchronizerProxy::syncStatusChanged, this,
            &DocumentSyncInterfaceHelper::onSyncStatusChanged);
    connect(proxy, &ISynchronizerProxy::documentProgress, this,
            &DocumentSyncInterfaceHelper::onDocumentProgress);
    connect(proxy, &ISynchronizerProxy::documentFinished, this,
            &DocumentSyncInterfaceHelper::onDocumentFinished);
    connect(proxy, &ISynchronizerProxy::syncProgressChanged, this,
            &DocumentSyncInterfaceHelper::syncProgressChanged);
    connect(proxy, &ISynchronizerProxy::entryFailed, this,
            &DocumentSyncInterfaceHelper::onEntryFailed);
    if (pefm::libs::user::IAuthProvider *provider = m_httpManager.authProvider()) {
        connect(provider, &pefm::libs::user::IAuthProvider::authTokenChanged, this, [this] {
            LOG_INFO(lcDocumentSync, "Sending new auth token to sync");
            sendAuthToken();
        });
    }
    connect(&m_httpManager, &http::Manager::networkAvailableChanged, this,
            &DocumentSyncInterfaceHelper::onNetworkAvailabilityChanged);
    // The direct connection runs the proxy's slot in the thread that emits, before the emit
    // returns. A queued one would wait for the proxy's event loop while the lock is still
    // contested.
    connect(&m_library, &pefm::libs::library::Library::entryLockContested, proxy,
            &ISynchronizerProxy::releaseEntryLock, Qt::DirectConnection);
    connect(&m_library, &pefm::libs::library::Library::entryConflictingFiles, this,
            &DocumentSyncInterfaceHelper::updateConflictingFiles);
    connect(&m_library, &pefm::libs::library::Library::requestEntryLocality, this,
            &DocumentSyncInterfaceHelper::requestEntryLocality);
    // Deleting many entries does not start many runs: 50 ids make 50 calls, but they gather in one
    // set behind one timer.
    connect(&m_library, &pefm::libs::library::Library::entriesDeleted, this,
            [this](const QList<entry::Id> &ids) {
                for (const entry::Id &id : ids)
                    requestEntrySync(id);
            });
    connect(&m_library, &pefm::libs::library::Library::entryDeletedForGood, this,
            &DocumentSyncInterfaceHelper::rememberDeletedForGood);
    // Uploads and downloads take the same road, since the request names the entry and no
    // direction.
    connect(&m_library, &pefm::libs::library::Library::entryUploadRequested, this,
            &DocumentSyncInterfaceHelper::requestEntrySync);
    connect(&m_library, &pefm::libs::library::Library::entryDownloadRequested, this,
            &DocumentSyncInterfaceHelper::requestEntrySync);
    // The helper listens to its own signal, and execute() emits it while it walks through the sets
    // of m_request. Queued, the slot runs after that walk has ended and the sets are cleared, so
    // it cannot change them underneath the loop.
    connect(this, &DocumentSyncInterfaceHelper::localityRequestAborted, this,
            &DocumentSyncInterfaceHelper::onLocalityRequestAborted, Qt::QueuedConnection);
    connect(&m_executeTimer, &QTimer::timeout, this, &DocumentSyncInterfaceHelper::execute);
    m_executeTimer.setSingleShot(true);
    // The synchroniser starts offline as far as it knows.
    m_proxy->networkAvailabilityChanged(m_httpManager.networkAvailable());
    LOG_DEBUG(lcDocumentSync, "Sync 1.5 is up and running");
}

// A full sync covers the entries named so far, so their ids are dropped. Archive and unarchive
// requests stay, because they ask for a change of place that a plain sync would not know of. When
// the library is not ready the request is dropped, not kept for later.
void DocumentSyncInterfaceHelper::requestSync()
{
    if (!m_library.isReady()) {
        LOG_DEBUG(lcDocumentSync, "full sync request ignored - library not ready");
        return;
    }
    LOG_DEBUG(lcDocumentSync, "full sync requested");
    m_fullSyncPending = true;
    m_request.toSync.clear();
    schedule();
}

// Readiness is checked here as well as in requestSync(). Otherwise a refused logout sync would
// leave isLogout set in m_request, and the next ordinary run would carry it.
void DocumentSyncInterfaceHelper::requestLogoutSync()
{
    if (!m_library.isReady()) {
        LOG_DEBUG(lcDocumentSync, "logout sync request ignored - library not ready");
        return;
    }
    LOG_DEBUG(lcDocumentSync, "logout sync requested");
    m_request.isLogout = true;
    requestSync();
}

void DocumentSyncInterfaceHelper::requestEntrySync(const entry::Id &id)
{
    LOG_DEBUG(lcDocumentSync, "entry sync requested, id={}; fullSync={}, entries={}", id,
              m_fullSyncPending, describeEntries(m_request.toSync));
    // While a full sync waits, the id would add nothing and is not stored. The set also merges
    // repeated requests for one entry.
    if (!m_fullSyncPending)
        m_request.toSync.insert(id);
    schedule();
}

void DocumentSyncInterfaceHelper::requestEntryLocality(
    const entry::Id &id, pefm::libs::navigation::ISelectiveSync::Locality locality)
{
    using Locality = pefm::libs::navigation::ISelectiveSync::Locality;
    // Opposite requests that meet before the run cancel each other. Asking RemoteOnly for an entry
    // puts it in toArchive and, with no full sync waiting, in toSync. Asking Synced for it within
    // the delay takes it out of toArchive and reports the abort instead of adding it to
    // toUnarchive. It stays in toSync, so the timer already started still syncs it where it is. An
    // id is therefore not in both sets at once.
    bool cancelled = false;
    switch (locality) {
    case Locality::Synced:
        cancelled = m_request.toArchive.erase(id) > 0;
        if (!cancelled)
            m_request.toUnarchive.insert(id);
        break;
    case Locality::RemoteOnly:
        cancelled = m_request.toUnarchive.erase(id) > 0;
        if (!cancelled)
            m_request.toArchive.insert(id);
        break;
    default:
        LOG_WARNING(lcDocumentSync, "Unhandled locality request {} for {}", locality, id);
        return;
    }
    if (cancelled) {
        LOG_WARNING(lcDocumentSync, "Locality {:?} for id {} cancelled existing request",
                    fmt::format("{}", locality), id);
        Q_EMIT localityRequestAborted(id);
        return;
    }
    requestEntrySync(id);
}

void DocumentSyncInterfaceHelper::schedule()
{
    // A new request wipes the last failure while nothing runs. During a run the failure state is
    // left alone.
    if (!m_isSyncing)
        setHasFailure(false);
    const int delay = m_fullSyncPending ? kFullSyncDelayMs : kEntrySyncDelayMs;
    // A timer that fires soon enough is kept, so a stream of requests cannot push the run away:
    // entry requests at 0 and 50 ms still run at 100 ms. A full sync asked at 50 ms finds 50 ms
    // left, more than its 10, and restarts the timer to run at 60 ms.
    if (m_executeTimer.isActive() && m_executeTimer.remainingTime() <= delay)
        return;
    m_executeTimer.start(delay);
}

void DocumentSyncInterfaceHelper::setHasFailure(bool value)
{
    // The text goes even when the flag is already down, and before the signal, which is sent on a
    // real change alone.
    if (!value)
        m_lastError.clear();
    if (value == m_hasFailure)
        return;
    m_hasFailure = value;
    Q_EMIT hasFailureChanged();
}

// Hands the gathered request to the proxy or refuses it: offline first, then with nothing to do,
// then suspended. Only a handover resets the request. After a refusal the full-sync flag and the
// named entries stay for the next run, but nothing here starts the timer again.
void DocumentSyncInterfaceHelper::execute()
{
    if (!m_httpManager.networkAvailable()) {
        LOG_DEBUG(lcDocumentSync, "Ignoring sync; we are not online");
        // Waiting syncs can stay silently until the next run, but someone asked for these moves
        // and has to hear that they will not happen now.
        if (m_request.toArchive.empty() && m_request.toUnarchive.empty())
            return;
        LOG_INFO(lcDocumentSync, "Abort requests when network is missing, unarchive:{} archive:{}",
                 m_request.toUnarchive.size(), m_request.toArchive.size());
        // Both answers are taken before the sets are cleared, as the message below depends on
        // them. At least one is true here, so "not archiving" means retrieving.
        const bool archiving = !m_request.toArchive.empty();
        const bool retrieving = !m_request.toUnarchive.empty();
        for (const entry::Id &id : m_request.toArchive)
            Q_EMIT localityRequestAborted(id);
        for (const entry::Id &id : m_request.toUnarchive)
            Q_EMIT localityRequestAborted(id);
        m_request.toArchive.clear();
        m_request.toUnarchive.clear();
        Q_EMIT error(!archiving       ? tr("Unable to retrieve without Wi-Fi connection")
                         : retrieving ? tr("Unable to archive/retrieve without Wi-Fi connection")
                                      : tr("Unable to archive without Wi-Fi connection"));
        return;
    }
    if (!m_fullSyncPending && m_request.toSync.empty() && m_request.toArchive.empty()
        && m_request.toUnarchive.empty()) {
        LOG_DEBUG(lcDocumentSync, "nothing to sync..");
        return;
    }
    // Here the archive and unarchive requests are kept too, unlike offline. They go out with the
    // first run after resume().
    if (m_suspended) {
        LOG_INFO(lcDocumentSync, "Ignoring sync, suspended");
        return;
    }
    // Until a sync of the whole library has ended well since the start, and again after any
    // run that did not, an edit may wait for the cloud that no request names: one stored
    // just before the program was killed, or one whose own run failed (a stopped run drops
    // what it was asked). Only a sync of the whole library finds it. One that is under way
    // already is followed by the engine with what is asked meanwhile.
    if (!m_fullSyncPending && !m_lastSuccessfulSync && !m_wholeLibraryHandedOver
        && m_library.isReady()) {
        LOG_DEBUG(lcDocumentSync, "no sync of the whole library has succeeded yet, syncing all");
        m_fullSyncPending = true;
    }
    LOG_DEBUG(lcDocumentSync, "running execute, {} - {}",
              m_fullSyncPending ? "full-sync" : "entry-sync", describeEntries(m_request.toSync));
    // requestSync() has cleared the names already, but a run turned into a full sync just above
    // may still hold some.
    if (m_fullSyncPending)
        m_request.toSync.clear();
    // An id the library does not know gets no mark here, yet it stays in the request.
    for (const entry::Id &id : m_request.toArchive) {
        if (std::shared_ptr<Entry> entry = m_library.entry(id))
            entry->setUploading(true);
    }
    for (const entry::Id &id : m_request.toUnarchive) {
        std::shared_ptr<Entry> entry = m_library.entry(id);
        // A download under way keeps its progress instead of jumping back to 0.01. The progress is
        // set before the flag, so that the start of a download does not show an old value.
        if (entry && !entry->isDownloading()) {
            entry->setSyncProgress(0.01);
            entry->setDownloading(true);
        }
    }
    // While no value has come in, the proxy is told nothing rather than a made-up number.
    if (m_availableDiskSpace)
        m_proxy->setAvailableDiskSpace(*m_availableDiskSpace);
    m_proxy->execute(m_library.basePath(), m_request);
    // The flag only rises here: an entry run handed over after a full one must not hide that the
    // full one was handed over. The pending flag is read before the next line clears it.
    m_wholeLibraryHandedOver = m_wholeLibraryHandedOver || m_fullSyncPending;
    m_fullSyncPending = false;
    // Also takes back isLogout, so it holds for one run.
    m_request.reset();
}

// Stops the waiting run and the waiting retry, and asks the proxy even when no run is known. The
// gathered request is not cleared and goes out with the next run. The grown retry delay stays as
// well, until a sync succeeds.
void DocumentSyncInterfaceHelper::abort()
{
    LOG_INFO(lcDocumentSync, "Aborting sync (currently={})", m_isSyncing ? "syncing" : "idling");
    m_executeTimer.stop();
    // What stopped the run (going offline, a suspension, a logout) starts the next one.
    m_retryTimer.stop();
    m_proxy->requestAbortAndCleanup();
}

std::optional<std::chrono::milliseconds> DocumentSyncInterfaceHelper::pendingRetry() const
{
    if (!m_retryTimer.isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_retryTimer.remainingTime());
}

// The switch names the statuses without a default, so a compiler that checks enum switches can
// point out a new one. A value outside the list is not tried again.
bool DocumentSyncInterfaceHelper::isTriedAgain(qzsync::Status status)
{
    switch (status) {
    case qzsync::Status::GenericError:
    case qzsync::Status::CommunicationError:
    case qzsync::Status::NetworkError:
    case qzsync::Status::LibraryError:
    case qzsync::Status::DiskError:
    // The cloud's room may come back any time, and another user's synchroniser may go;
    // so may room on this disk, which the person makes in some other program: nothing
    // tells this program when.
    case qzsync::Status::CloudFull:
    case qzsync::Status::ForeignSynchronizer:
    case qzsync::Status::DiskFull:
        return true;
    // Stopped on purpose, or waiting for what only the person can change (a sign-in, a
    // newer program).
    case qzsync::Status::Syncing:
    case qzsync::Status::Success:
    case qzsync::Status::Aborted:
    case qzsync::Status::AuthenticationError:
    case qzsync::Status::UpdateRequired:
        break;
    }
    return false;
}

// The wait doubles with each retry it starts: by default 5, 10, 20, 40, 80 and 160 s, then 300 s,
// as 320 is over the limit. A success goes back to 5 s. A status that is not tried again changes
// neither the timer nor the delay.
void DocumentSyncInterfaceHelper::scheduleRetry(qzsync::Status status)
{
    if (status == qzsync::Status::Success) {
        m_retryTimer.stop();
        m_retryDelay = firstRetry();
        return;
    }
    // A further failure while a retry waits neither postpones it nor doubles the delay.
    if (!isTriedAgain(status) || m_retryTimer.isActive())
        return;
    LOG_INFO(lcDocumentSync, "Sync failed ({}), trying again in {} ms", status,
             m_retryDelay.count());
    m_retryTimer.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, longestRetry());
}

void DocumentSyncInterfaceHelper::suspend()
{
    LOG_DEBUG(lcDocumentSync, " - suspending sync");
    m_suspended = true;
    abort();
}

// Lifts the block and starts nothing: requests held back meanwhile wait for the next call that
// schedules a run.
void DocumentSyncInterfaceHelper::resume()
{
    LOG_DEBUG(lcDocumentSync, " - resuming sync");
    m_suspended = false;
}

// Going offline stops the run after the proxy has been told why. Coming online passes on the state
// but requests no sync.
void DocumentSyncInterfaceHelper::onNetworkAvailabilityChanged(bool available)
{
    LOG_DEBUG(lcDocumentSync, "Network availability changed: {}", available);
    m_proxy->networkAvailabilityChanged(available);
    if (!available)
        abort();
}

void DocumentSyncInterfaceHelper::setAvailableDiskSpace(qint64 bytes)
{
    // The first value gets through even when it is 0, since an empty optional differs from a known
    // zero.
    if (m_availableDiskSpace && *m_availableDiskSpace == bytes)
        return;
    LOG_DEBUG(lcDocumentSync, "Disk available changed from {} to {}",
              m_availableDiskSpace ? std::to_string(*m_availableDiskSpace) : std::string("none"),
              bytes);
    m_availableDiskSpace = bytes;
    m_proxy->setAvailableDiskSpace(bytes);
}

void DocumentSyncInterfaceHelper::onConnectedNotification()
{
    if (!m_library.isReady()) {
        LOG_WARNING(lcDocumentSync, "Library not ready, scheduling reconnect after ready state");
        // The connection is used up by one signal. If the library is still not ready then, this
        // function runs again and connects anew.
        connect(&m_library, &pefm::libs::library::Library::readyChanged, this,
                &DocumentSyncInterfaceHelper::onConnectedNotification, Qt::SingleShotConnection);
        return;
    }
    LOG_DEBUG(lcDocumentSync, "Reconnect sync, last successful at {}",
              m_lastSuccessfulSync
                  ? std::to_string(m_lastSuccessfulSync->time_since_epoch().count())
                  : std::string("never"));
    // The empty id names no entry. A success one hour ago leads to that small run, while one
    // exactly two hours ago, or none, leads to a full sync.
    if (m_lastSuccessfulSync && Clock::now() - *m_lastSuccessfulSync < kMinimalSyncWindow)
        requestEntrySync(entry::Id());
    else
        requestSync();
}

void DocumentSyncInterfaceHelper::setConflictResolvers(const ConflictResolvers &resolvers)
{
    std::string kinds;
    for (const auto &[kind, resolver] : resolvers) {
        if (!kinds.empty())
            kinds += ", ";
        kinds += fmt::format("{}", kind);
    }
    LOG_DEBUG(lcDocumentSync, "Setting confilct resolvers for: {}", kinds);
    // Being handed its own map changes nothing; any other map is copied, so the caller need not
    // keep it.
    if (&resolvers != &m_conflictResolvers)
        m_conflictResolvers = resolvers;
}

} // namespace pefm::libs::syncinterface
