#include "sync_core/state-action/state-action.h"

#include "sync-log.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"
#include "pestd/assert.h"

#include <QDateTime>

namespace qzsync {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

StateAction::StateAction(const StateActionArgs &args)
    : m_context(args.context),
      m_basePath(args.basePath),
      m_documentProgress(args.documentProgress),
      m_lockedEntries(args.lockedEntries),
      m_syncReport(args.syncReport)
{
    PESTD_ASSERT(m_context != nullptr);
}

StateAction::~StateAction() = default;

void StateAction::finishStateAction(SyncCompleted completed)
{
    // A step's jobs can end in either order (a late reply after an abort, a rollback after the
    // last transfer), so a second outcome is logged and dropped: the engine has already moved
    // on with the first, and ending the process for it would lose the library's sync state.
    if (m_failed) {
        LOG_CRITICAL(lcSynchronizer, "[{}] reported succeeded (completed={}) after having failed",
                     state(), completed);
        return;
    }
    if (m_succeeded)
        return;
    LOG_DEBUG(lcSynchronizer, "[{}] succeeded (completed={})", state(), completed);
    m_succeeded = true;
    Q_EMIT actionSucceeded(completed);
}

void StateAction::failSync(Status result, const std::string &message)
{
    if (m_succeeded) {
        LOG_CRITICAL(lcSynchronizer,
                     "[{}] reported failed (result={}, msg={}) after having succeeded", state(),
                     result, message);
        return;
    }
    if (m_failed)
        return;
    LOG_DEBUG(lcSynchronizer, "[{}] failed (result={}, msg={})", state(), result, message);
    m_failed = true;
    Q_EMIT syncFailed(result, message);
}

void StateAction::releaseEntryLock(const entry::Id &id)
{
    if (!m_lockedEntries.isLocked(id)) {
        LOG_DEBUG(lcSynchronizer, " -> Asked to release lock for unlocked entry: {} (state={})", id,
                  state());
        return;
    }
    PESTD_ASSERT(hasLocalTree(state()),
                 "Invalid state while releasing lock for entry: {}: state = {}", id, state());
    RootNode &root = m_context->tree().root;
    EntryNode &entry = QZSYNC_GET_ENTRY(root, id);
    LOG_INFO(lcSynchronizer, " -> Release lock for entry: {} (state={})", id, state());
    onEntryLockReleased(entry);
    if (canRollBackEntry(state())) {
        rollbackEntry(root, entry);
    } else {
        abortArchivingForEntry(*m_context, entry);
        m_lockedEntries.unlock(id);
    }
}

void StateAction::rollbackEntry(RootNode &root, EntryNode &entry)
{
    abortArchivingForEntry(*m_context, entry);
    for (auto &child : entry.children()) {
        child->hash(Location::Final) = child->hash(Location::Server);
        child->clearMarkers();
    }
    Markers markers = Marker::Rollback | Marker::Rehash;
    if (entry.isMarked(Marker::Archived))
        markers |= markerBits(Marker::Archived);
    entry.setMarkers(markers);
    entry.hash(Location::Final) = entry.hash(Location::Server);
    root.mark(Marker::Rehash);
    abortEntry(entry);
    m_lockedEntries.unlock(QByteArrayView(entry.path()));
}

void StateAction::abortArchivingForEntry(SyncContext &context, const EntryNode &entry)
{
    // Asked of every document a batch leaves for later, mostly with no archiving under way:
    // the id is made only when there is one to look for.
    ArchivedEntries &archived = context.archivedEntries();
    if (!archived.empty() && archived.erase(entry.id()) > 0)
        LOG_INFO(lcSynchronizer, "Aborted archive completion of {}", entry.id());
}

void StateAction::setNodeFailure(const entry::file::Path &path, const QString &reason)
{
    const entry::Id id = path.entryId();
    LOG_INFO(lcSynchronizer, "Dropping failure marker for path {} (docId={})", path, id);
    releaseEntryLock(id);
    LOG_DEBUG(lcSynchronizer, "Failure reason: {:?} ({} byte(s))", reason.toStdString(),
              reason.size());
    const entry::Files files(m_basePath, id);
    const QString failurePath = files.failurePath();
    if (!failurePath.isEmpty()) {
        std::unique_ptr<File> file = FileSystem::instance().openFile(failurePath);
        if (file && file->open(File::Write)) {
            // UTF-8, as the entry reads it back for the window: a translation may hold any letter.
            const QByteArray encoded = reason.toUtf8();
            if (file->write(std::span<const char>(encoded.constData(), encoded.size()))
                == encoded.size())
                LOG_DEBUG(lcSynchronizer, "wrote failure reason for {}", path);
            else
                LOG_WARNING(lcSynchronizer, "failed to write failure reason for {}: {}", path,
                            reason);
        }
    }
    Q_EMIT entryFailed(id);
}

} // namespace qzsync
