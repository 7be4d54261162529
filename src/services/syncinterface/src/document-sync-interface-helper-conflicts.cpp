// Conflict copies settled without asking: each is classified by kind, its resolver chooses,
// and the choice is carried out on disk.

#include "syncinterface/document-sync-interface-helper.h"

#include "syncinterface-log.h"

#include "entry/entry.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"
#include "library/library.h"
#include "shared/log.h"

#include <QDateTime>
#include <QFileInfo>

#include <mutex>

namespace pefm::libs::syncinterface {

namespace {
// Length of ".remote", the ending that marks a conflict copy: seven characters, dot included.
constexpr qsizetype kRemoteSuffixLength = 7;
}

// Judged by the ending of localPath, so the conflict suffix has to be cut off first: "x.content"
// gives Content, while "x.content.remote" would fall through to Undefined. The comparison is
// case-sensitive.
SyncConflict::Kind SyncConflict::kind() const
{
    if (localPath.endsWith(u".qz"))
        return Qz;
    if (localPath.endsWith(u".json"))
        return JSON;
    if (localPath.endsWith(u".content"))
        return Content;
    if (localPath.endsWith(u".metadata"))
        return Metadata;
    if (localPath.endsWith(u".pagedata"))
        return Pagedata;
    return Undefined;
}

// Sends the conflicts down the same road as a synced update, so onEntryUpdate takes the entry's
// lock before a file is touched. Paths under the library's base path are made relative because
// resolveConflict puts the base path in front again: with base "/lib/", "/lib/x.content.remote"
// becomes "x.content.remote". Other paths go on unchanged.
void DocumentSyncInterfaceHelper::updateConflictingFiles(const entry::Id &id,
                                                         const QStringList &paths)
{
    const QString basePath = m_library.basePath();
    EntryUpdate update;
    update.id = id;
    for (const QString &path : paths)
        update.conflicts.append(path.startsWith(basePath) ? path.mid(basePath.size()) : path);
    LOG_DEBUG(lcDocumentSync, " updateConflicting files for {}", id);
    onEntryUpdate(update);
}

// Takes a path relative to the library that ends in the conflict suffix, and derives the local
// file by cutting it: "x.qz.remote" belongs to "x.qz". The returned choice is what was decided,
// not proof that the disk work succeeded; failures there are just logged.
SyncConflict::Choice DocumentSyncInterfaceHelper::resolveConflict(const entry::Id &id,
                                                                  const QString &conflictPath)
{
    const QString basePath = m_library.basePath();
    SyncConflict conflict;
    conflict.entryId = id;
    conflict.localPath = basePath + conflictPath.chopped(kRemoteSuffixLength);
    conflict.remotePath = basePath + conflictPath;
    // The default must be set before resolveChoice runs, which hands it back when no resolver fits
    // the kind.
    conflict.choice = SyncConflict::Theirs;
    conflict.choice = resolveChoice(conflict);
    processSyncConflict(conflict);
    return conflict.choice;
}

SyncConflict::Choice DocumentSyncInterfaceHelper::resolveChoice(const SyncConflict &conflict) const
{
    const auto resolver = m_conflictResolvers.find(conflict.kind());
    // A kind registered with an empty resolver is treated like one that was not registered.
    if (resolver == m_conflictResolvers.end() || !resolver->second)
        return conflict.choice;
    return resolver->second(conflict);
}

void DocumentSyncInterfaceHelper::processSyncConflict(const SyncConflict &conflict)
{
    LOG_WARNING(lcDocumentSync, "Resolved choice={:s} for {} in {}", conflict.choice,
                conflict.remotePath, conflict.entryId);
    const std::shared_ptr<Entry> keep = m_library.entry(conflict.entryId);
    FileSystem &fileSystem = FileSystem::instance();
    // Checked before the choice is looked at: without the remote copy there is nothing to take or
    // remove, and the local file stays as it is.
    if (!fileSystem.exists(conflict.remotePath)) {
        LOG_CRITICAL(lcDocumentSync, "Remote path {} doesn't exist - aborting conflict processing",
                     conflict.remotePath);
        return;
    }
    switch (conflict.choice) {
    // Both files stay on disk, so the conflict remains.
    case SyncConflict::None:
        LOG_WARNING(lcDocumentSync, "Got a resolved conflict without a resolution for {}",
                    conflict.localPath);
        break;
    case SyncConflict::Ours:
        if (!fileSystem.remove(conflict.remotePath))
            LOG_WARNING(lcDocumentSync, "Unable to remove their path {}", conflict.remotePath);
        break;
    case SyncConflict::Theirs: {
        // No library scan may see the file half moved.
        FileLocker locker(entry::file::libraryEnumerationLockPath());
        std::unique_lock guard(locker);
        // The local file's folder may not exist yet, and the move needs it.
        fileSystem.mkpath(QFileInfo(conflict.localPath).absolutePath());
        const pefs::ReplaceResult taken
            = fileSystem.durableMoveIn(conflict.remotePath, conflict.localPath, {});
        // A failed folder flush counts as taken too: the new file is in place and gets its time
        // like any other.
        if (taken == pefs::ReplaceResult::Replaced
            || taken == pefs::ReplaceResult::FolderFlushFailed) {
            // Only the move needs the enumeration lock, so scans can go on while the time is set.
            guard.unlock();
            if (!fileSystem.setFileTime(conflict.localPath, QDateTime::currentDateTime(),
                                        QFileDevice::FileModificationTime))
                LOG_WARNING(lcDocumentSync, "Failed to set modified time for {}",
                            conflict.localPath);
        } else {
            LOG_WARNING(lcDocumentSync, "Failed to move remote file {} to local path {}",
                        conflict.remotePath, conflict.localPath);
        }
        break;
    }
    // No merged content is written here, so a resolver that returns this must have put its result
    // in the local file already.
    case SyncConflict::MergedOurs:
        LOG_WARNING(lcDocumentSync, "Remove: {}", conflict.remotePath);
        if (!fileSystem.remove(conflict.remotePath))
            LOG_WARNING(lcDocumentSync, "Unable to remove their path {}", conflict.remotePath);
        break;
    }
    LOG_WARNING(lcDocumentSync, "Resolved ");
}

} // namespace pefm::libs::syncinterface
