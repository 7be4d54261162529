#pragma once

// The sync engine: one object on the Sync Thread that merges requests to sync the library,
// cuts them into batches of at most maxLockCount documents and walks each batch through the
// steps of its protocol, one state action per step. Step changes are posted events and
// failures arrive queued, so an action is never replaced while it emits.

#include "sync_core/document-progress.h"
#include "sync_core/entry-locker.h"
#include "sync_core/execute-request.h"
#include "sync_core/state-action/state-action.h"
#include "sync_core/state-tree.h"
#include "sync_core/state.h"
#include "sync_core/sync-context.h"
#include "sync_core/sync-values.h"
#include "sync_core/syncreport.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "http/declarations.h"
#include "user/iuserid.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http {
class Client;
}

namespace qzsync {

class CarriedTransfers;
class KeptTree;
class NetworkWorker;
class RunContent;
struct NetworkPair;
struct RequestContext;

class Synchronizer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "no.corvantine.sync.Synchronizer")

public:
    Synchronizer(http::Client &client, const pefm::libs::user::IUserId &userId, SyncMode mode);
    ~Synchronizer() override;

    Settings settings() const { return m_settings; }
    void setSettings(const Settings &settings);
    static SchemaVersion loadSchemaVersionFromSettings();
    void clearConnectionCache(http::ClearConnectionCacheReason reason);
    State state() const;
    bool isReady() const { return isFirst(state()); }
    Status status() const { return m_status; }
    SyncMode mode() const { return m_mode; }
    // The tree the next batch starts from instead of reading the tree file; null for none.
    const StateTree *keptTree() const;

Q_SIGNALS:
    void entryFailed(const entry::Id &entryId);
    void updateRequired();
    void documentProgress(const entry::Id &id, double progress, qzsync::ProgressType type);
    void documentFinished(const entry::Id &id, const entry::file::Paths &updatedPaths,
                          const entry::file::Paths &deletedPaths);
    void pathsDeleted(const entry::file::Paths &paths);
    void syncProgressChanged(const qzsync::ProgressStats &stats);
    void inactiveEntriesChanged(const entry::Ids &entries);
    void stateTransition(qzsync::State from, qzsync::State to);
    void syncStatusChanged(qzsync::Status status, const QString &detail);

public Q_SLOTS:
    virtual void execute(const QString &basePath, const qzsync::ExecuteRequest &request);
    void releaseEntryLock(const entry::Id &id);
    virtual void setProtocolFlag(uint flag);
    void nextState();
    void setAvailableDiskSpace(qlonglong available);
    void requestAbortAndCleanup();
    void rateLimited(bool limited);

protected Q_SLOTS:
    void runSync();
    void abortNetwork();

protected:
    class StateChangeEvent;
    class StateActionData;

    virtual void resetState();
    virtual void executeState(State target);
    // The action of a step; the caller owns it.
    virtual std::unique_ptr<StateAction> createStateAction(SyncContext *context, State state);

    bool event(QEvent *event) override;

    StateActionArgs actionArgs();
    // The batch's network pair, which must exist.
    NetworkPair networkPair();
    RequestContext jobContext() const;

    const pefm::libs::user::IUserId &userId() const { return m_userId; }
    const TreeMetadata &loadedMetadata() const { return m_loadedMetadata; }
    qint64 *batchStartTime() { return &m_batchStartTime; }
    ExecuteRequest *pendingRequest() { return &m_pendingRequest; }
    bool *minimalSync() { return &m_minimalSync; }

private Q_SLOTS:
    void requestSync();
    void archiveStateChanged(const entry::Id &entryId, const entry::file::Paths &updatedPaths);
    void pathDeleted(const entry::file::Path &path);

private:
    void moveToState(State target);
    void setState(State target);
    std::unique_ptr<StateAction> createAndConnectStateAction(SyncContext *context, State target);
    void onActionSucceeded(StateAction::SyncCompleted completed);
    void setFailure(Status result, const std::string &reason);
    void setStatus(Status status);
    void cleanup();
    // The report of the batch that ends with its result.
    void sendSyncReport(Status s);
    void takeBackRequestForNextBatch(Status s, bool repeat);
    void forgetRun();
    // Tells the sync's result: the last batch has ended and nothing it left still moves.
    void endSync();
    void resumeAfterCarried(std::vector<entry::Id> ended);
    // An abort that finds no batch running, while the sync waits for carried uploads.
    void stopAwaitingCarried();
    // What a batch downloaded and did not move into place, but for the files of the
    // downloads that go on after it.
    void removeDownloadCache();
    void activityDebug();
    bool setBasePath(const QString &basePath);
    void setupBatch();
    void createNetworkWorker();
    void updateDiskState(DiskState state);
    void retireAction(std::unique_ptr<StateAction> action);
    // Documents passed by for another holder of their lock (synchronizer-held-elsewhere).
    void setUpHeldElsewhereRetry();
    void noteEntriesHeldElsewhere();
    void retryEntriesHeldElsewhere();
    void syncReleasedEntries();

    http::Client &m_client;
    EntryLocker m_entryLocker;
    QString m_basePath;
    QString m_cachePath;
    QElapsedTimer m_batchTimer;
    StateChangeEvent *m_stateChangeEvent = nullptr;
    qint64 m_batchStartTime = 0;
    uint m_protocolFlag = 0;
    SyncReport m_syncReport;
    StateTree m_tree;
    TreeMetadata m_loadedMetadata;
    // What the batch saved, which the next batch starts from instead of reading the file.
    QString m_savedTreePath;
    SavedTreeFile m_savedTreeFile;
    std::unique_ptr<KeptTree> m_keptTree;
    std::unique_ptr<NetworkWorker> m_networkWorker;
    std::unique_ptr<DocumentProgress> m_documentProgress;
    ExecuteRequest m_pendingRequest;
    ExecuteRequest m_request;
    ArchivedEntries m_archivedEntries;
    entry::file::Paths m_deletedPaths;
    bool m_hasMissingHashes = false;
    Settings m_settings;
    bool m_minimalSync = false;
    bool m_syncAgain = false;
    // The batch's root was refused because the cloud's moved on: its request runs again.
    bool m_repeatBatch = false;
    int m_batchNumber = 0;
    Status m_status = Status::Success;
    std::string m_failureMessage;
    // The worst failure of a document that a batch of this sync set aside, and its message.
    std::optional<std::pair<Status, std::string>> m_setAside;
    DiskState m_diskState = DiskState::Normal;
    std::optional<qint64> m_availableDiskSpace;
    const pefm::libs::user::IUserId &m_userId;
    std::string m_syncId;
    // From the first batch of a sync to its last.
    std::shared_ptr<RunContent> m_runContent;
    // Uploads that went on after their batch, for a later batch to publish.
    std::unique_ptr<CarriedTransfers> m_carriedTransfers;
    // No batch runs, and the sync ends once those uploads have, with a batch that publishes
    // what they delivered.
    bool m_awaitingCarried = false;
    SyncMode m_mode;
    std::unique_ptr<StateActionData> m_context;
    std::unique_ptr<StateAction> m_stateAction;
    std::optional<std::chrono::steady_clock::time_point> m_rateLimitedUntil;
    // The cloud holds us back now. The engine stays slow for a while after that, but a run
    // is shown throttled only while it does.
    bool m_cloudThrottled = false;
    QTimer *m_activityTimer = nullptr;
    // Left out by a batch because another holder had the lock; kept across syncs until a
    // batch that looked at them got them or found nothing more to do.
    ExecuteRequest::IdSet m_heldElsewhere;
    QTimer *m_heldElsewhereTimer = nullptr;

    friend class StateActionData;
};

} // namespace qzsync
