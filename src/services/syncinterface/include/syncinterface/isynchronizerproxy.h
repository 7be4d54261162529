#pragma once

// The one seam between the GUI side of sync and whatever runs sync batches: the engine on the
// program's Sync Thread, or a synchroniser program over D-Bus. Every operation is a one-way
// message that returns at once; the synchroniser answers only with the signals, which reach
// the caller on the GUI thread.

#include "sync_core/document-progress.h"
#include "sync_core/execute-request.h"
#include "sync_core/sync-values.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "http/authtokenresult.h"

#include <QObject>
#include <QString>

namespace pefm::libs::syncinterface {

class ISynchronizerProxy : public QObject
{
    Q_OBJECT

public:
    ISynchronizerProxy() = default;
    ~ISynchronizerProxy() override;

    virtual void execute(const QString &basePath, const qzsync::ExecuteRequest &request) = 0;
    // The token value is never logged by an implementation.
    virtual void authTokenChanged(const pefm::libs::user::AuthTokenResult &result) = 0;
    virtual void networkAvailabilityChanged(bool available) = 0;
    // Called on whichever thread is about to wait for the entry's lock: returns at once and
    // takes no lock.
    virtual void releaseEntryLock(const entry::Id &id) = 0;
    virtual void setAvailableDiskSpace(qint64 available) = 0;
    virtual void requestAbortAndCleanup() = 0;

Q_SIGNALS:
    void pathsDeleted(const entry::file::Paths &paths);
    void syncStatusChanged(qzsync::Status status, const QString &detail);
    void documentProgress(const entry::Id &id, double progress, qzsync::ProgressType type);
    void documentFinished(const entry::Id &id, const entry::file::Paths &updatedPaths,
                          const entry::file::Paths &deletedPaths);
    void syncProgressChanged(const qzsync::ProgressStats &stats);
    void entryFailed(const entry::Id &entryId);
    void requestTokenRefresh();
    // The synchroniser (re)appeared and needs the token and a full sync.
    void requestFullSync();
};

} // namespace pefm::libs::syncinterface
