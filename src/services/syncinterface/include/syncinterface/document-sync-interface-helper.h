#pragma once

// Drives one synchroniser on behalf of the sync interface: gathers the program's sync,
// archive and retrieve requests into one pending request, hands it over after a short
// delay, relays the token, the network and the free disk space, and applies what the
// synchroniser reports to the library (entries reloaded, created, purged, conflicts settled).
// GUI thread only.

#include "syncinterface/isynchronizerproxy.h"
#include "syncinterface/sync-conflict.h"

#include "sync_core/execute-request.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "navigation/iselectivesync.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

class Document;

namespace http {
class Manager;
}
namespace pefm::libs::library {
class Library;
}

namespace pefm::libs::syncinterface {

// What changed of one entry in one report of the synchroniser.
struct EntryUpdate
{
    entry::Id id;
    QSet<QString> updatedPages;
    // Conflict copies, relative to the library root.
    QStringList conflicts;
    bool metadataChanged = false;
    bool contentChanged = false;
    bool pagedataChanged = false;
    bool deleted = false;
    bool payloadChanged = false;
    std::unordered_set<QString> deletedResources;
    std::unordered_set<QString> deletedPages;
};

// Paths by entry, in ascending id order; a path without "/" and "." or whose entry id is no
// UUID is left out.
std::map<entry::Id, entry::file::Paths> groupPathsByEntry(const entry::file::Paths &paths);
// The page id of a page file or page JSON file inside its document's folder.
std::optional<QString> pageIdFromPath(const entry::file::Path &path);

class DocumentSyncInterfaceHelper : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;

    DocumentSyncInterfaceHelper(pefm::libs::library::Library &library, http::Manager &manager,
                                std::unique_ptr<ISynchronizerProxy> proxy);
    ~DocumentSyncInterfaceHelper() override;

    void init();
    void requestSync();
    void requestLogoutSync();
    void onConnectedNotification();
    void suspend();
    void resume();
    void abort();
    void setAvailableDiskSpace(qint64 bytes);
    void setConflictResolvers(const ConflictResolvers &resolvers);
    void deleteTreeFile();

    bool isSyncing() const { return m_isSyncing; }
    bool hasFailure() const { return m_hasFailure; }
    // Why the last run failed, in a person's words; empty while it did not.
    QString lastFailure() const { return m_lastError; }
    // Words the failure's reason again in the language installed now, for a person who
    // changed it after the failure.
    void retranslate();
    bool isExecutePending() const { return m_executeTimer.isActive(); }
    // How long until the pending execute, -1 without one.
    int executeDelayLeftMs() const { return m_executeTimer.remainingTime(); }
    // A failed run is tried again after this long, unless a success came meanwhile.
    std::optional<std::chrono::milliseconds> pendingRetry() const;

    // For tests: the request that the next execute hands over, and the clock of the last
    // success.
    const qzsync::ExecuteRequest &pendingRequest() const { return m_request; }
    bool isFullSyncPending() const { return m_fullSyncPending; }
    void setLastSuccessfulSync(std::optional<Clock::time_point> time)
    {
        m_lastSuccessfulSync = time;
    }

Q_SIGNALS:
    void syncStatusChanged(qzsync::Status status, const QString &detail);
    void isSyncingChanged(bool isSyncing);
    void hasFailureChanged();
    void error(const QString &message);
    void updateRequired();
    void syncProgressChanged(const qzsync::ProgressStats &stats);
    void finished(bool success);
    void localityRequestAborted(const entry::Id &id);
    // Something a person is told of a run that is no failure, in their words.
    void notice(const QString &message);

public Q_SLOTS:
    void onPathsDeleted(const entry::file::Paths &deletedPaths);
    void onSyncStatusChanged(qzsync::Status status, const QString &detail);
    void onDocumentProgress(const entry::Id &id, double progress,
                            qzsync::ProgressType progressType);
    void onDocumentFinished(const entry::Id &id, const entry::file::Paths &updatedPaths,
                            const entry::file::Paths &deletedPaths);
    void onNetworkAvailabilityChanged(bool available);
    void updateConflictingFiles(const entry::Id &id, const QStringList &paths);
    void requestEntryLocality(const entry::Id &id,
                              pefm::libs::navigation::ISelectiveSync::Locality locality);
    void requestEntrySync(const entry::Id &id);
    void execute();

private:
    void schedule();
    void setHasFailure(bool value);
    void sendAuthToken();
    void onEntryFailed(const entry::Id &id);
    // Clears what documents still show of a transfer, at the end of a run that failed.
    void endTransfers();
    void onLocalityRequestAborted(const entry::Id &id);
    void processUpdatedPaths(const entry::file::Paths &paths);
    void onEntryUpdate(const EntryUpdate &update);
    // The choice made for one conflict, carried out on disk.
    SyncConflict::Choice resolveConflict(const entry::Id &id, const QString &conflictPath);
    SyncConflict::Choice resolveChoice(const SyncConflict &conflict) const;
    void processSyncConflict(const SyncConflict &conflict);
    void retryDeferredUpdates();
    // Entries deleted for good on this computer, kept beside the library until they come
    // back from the cloud: another device changed one of them before the deletion reached it,
    // and sync keeps that change, which a person is told of.
    void rememberDeletedForGood(const entry::Id &id);
    void tellIfDeletedForGoodCameBack(const entry::Id &id);
    QStringList &deletedForGood();
    // After a failure that a later run may not meet (the cloud or the disk failed for a
    // while), the whole library is synced again, each time later, up to a few minutes.
    // A run that failed with it is tried again by itself after a while.
    static bool isTriedAgain(qzsync::Status status);
    QString failureReasonNow() const;
    void scheduleRetry(qzsync::Status status);

    qzsync::ExecuteRequest m_request;
    // Of a run that took the whole library: a run for some entries leaves the rest unknown.
    // Empty since the start or a run that failed, and then every request syncs it all.
    std::optional<Clock::time_point> m_lastSuccessfulSync;
    // A sync of the whole library was handed over and has not ended yet.
    bool m_wholeLibraryHandedOver = false;
    QTimer m_executeTimer;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_retryDelay;
    ConflictResolvers m_conflictResolvers;
    std::optional<qint64> m_availableDiskSpace;
    std::unique_ptr<ISynchronizerProxy> m_proxy;
    http::Manager &m_httpManager;
    QString m_lastError;
    // What the reason was worked out from, to word it again.
    qzsync::Status m_lastErrorStatus = qzsync::Status::Success;
    bool m_lastErrorNetworkAvailable = true;
    pefm::libs::library::Library &m_library;
    bool m_fullSyncPending = false;
    bool m_isSyncing = false;
    bool m_suspended = false;
    bool m_hasFailure = false;
    // Updates of entries whose lock another holder kept: applied again after the next run,
    // rather than rewriting the entry's state under that holder.
    std::map<entry::Id, EntryUpdate> m_deferredUpdates;
    // Documents that the synchroniser's progress shows as uploading or downloading.
    std::set<entry::Id> m_inTransfer;
    // Read at the first need; the oldest first.
    std::optional<QStringList> m_deletedForGood;
};

QString coverPageInfo(const Document *document);

} // namespace pefm::libs::syncinterface
