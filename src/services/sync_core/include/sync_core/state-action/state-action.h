#pragma once

// The base of every step of a sync batch. The engine creates one action per step, starts it
// once with execute() and deletes it after it ended, successfully (SyncCompleted) or with a
// failure of the batch; each may happen once. Per-document trouble never fails the batch:
// the document is released, rolled back or marked failed, and the batch goes on.

#include "sync_core/document-progress.h"
#include "sync_core/entry-locker.h"
#include "sync_core/state.h"
#include "sync_core/sync-context.h"
#include "sync_core/syncreport.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <QObject>
#include <QString>

#include <string>

namespace qzsync {

struct StateActionArgs
{
    SyncContext *context = nullptr;
    QString basePath;
    DocumentProgress *documentProgress = nullptr;
    EntryLocker &lockedEntries;
    SyncReport &syncReport;
};

class StateAction : public QObject
{
    Q_OBJECT

public:
    // Yes: nothing more needs syncing in this batch; No: go on with the next step.
#define QZ_SYNC_COMPLETED_LIST(X) X(Yes, 0) X(No, 1)
    enum class SyncCompleted : std::int32_t { QZ_SYNC_COMPLETED_LIST(QZ_SYNC_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(SyncCompleted, QZ_SYNC_COMPLETED_LIST)

    explicit StateAction(const StateActionArgs &args);
    ~StateAction() override;

    virtual State state() const = 0;
    virtual void execute() = 0;
    // Writes what the step waits for; the engine calls it once a minute.
    virtual void activityDebug() { }

    bool isDone() const
    {
        return m_succeeded || m_failed;
    }

    // Gives up the batch's work on the document and its lock.
    void releaseEntryLock(const entry::Id &id);
    // The batch changes nothing of the document: its final state becomes the server's.
    void rollbackEntry(RootNode &root, EntryNode &entry);
    static void abortArchivingForEntry(SyncContext &context, const EntryNode &entry);
    // The document owning the path failed in this batch: released, marked and reported.
    void setNodeFailure(const entry::file::Path &path, const QString &reason);

Q_SIGNALS:
    void actionSucceeded(qzsync::StateAction::SyncCompleted completed);
    void syncFailed(qzsync::Status result, const std::string &message);
    void requestSync();
    void documentFinished(const entry::Id &id, const entry::file::Paths &updatedPaths,
                          const entry::file::Paths &deletedPaths);
    void inactiveEntriesChanged(const entry::Ids &entries);
    void entryFailed(const entry::Id &entryId);
    void archiveStateChanged(const entry::Id &id, const entry::file::Paths &paths);
    void pathDeleted(const entry::file::Path &path);

protected:
    virtual void onEntryLockReleased(EntryNode &) { }
    // Stops the step's own work on the document (its transfers).
    virtual void abortEntry(EntryNode &) { }

    void finishStateAction(SyncCompleted completed);
    void finishAndContinue()
    {
        finishStateAction(SyncCompleted::No);
    }
    void finishEarly()
    {
        finishStateAction(SyncCompleted::Yes);
    }
    void failSync(Status result, const std::string &message);

    // Forwards to the report; a refused message is only logged there.
    void logReport(SyncReport::Msg msg)
    {
        (void)m_syncReport.logReport(std::move(msg));
    }

    SyncContext *m_context;
    QString m_basePath;
    DocumentProgress *m_documentProgress;
    EntryLocker &m_lockedEntries;
    SyncReport &m_syncReport;

private:
    bool m_succeeded = false;
    bool m_failed = false;
};

qint64 nowMs();

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::StateAction::SyncCompleted)
