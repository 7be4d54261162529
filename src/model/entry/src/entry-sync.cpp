// An entry's tags, and its sync-error and conflict state. A sync that fails for an entry
// leaves "<id>.failure" beside it; one that found both sides changed leaves conflict copies
// ending in ".remote". Both show as the entry's sync error.

#include "entry/entry.h"

#include "entry/library-cache.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QCoreApplication>

void Entry::addEntryTag(const QString &name)
{
    // A tag that is not added leaves lastModified alone and sends no signal, so a refused call
    // does not make the entry look edited.
    if (!tags().add(name)) {
        LOG_DEBUG(lcEntry, "cannot add {} in entry {}", name, id());
        return;
    }
    setLastModified(now());
    Q_EMIT entryTagsChanged();
}

void Entry::deleteEntryTag(const QString &name)
{
    if (!tags().remove(name)) {
        LOG_WARNING(lcEntry, "cannot remove tag {} in entry {}", name, id());
        return;
    }
    setLastModified(now());
    Q_EMIT entryTagsChanged();
}

void Entry::setEntryTags(const QStringList &wanted, const QStringList &keepTags)
{
    // No result is looked at here, unlike in the single add and remove: the entry gets a new time
    // and the signal goes out after each call.
    tags().setTags(wanted, keepTags);
    setLastModified(now());
    Q_EMIT entryTagsChanged();
}

QStringList Entry::tagNames() const
{
    return tags().names();
}

std::vector<TagMoment> Entry::tagList() const
{
    return tags().tags();
}

bool Entry::hasConflict(const LibraryCache &cache) const
{
    // The cache is asked first; the disk is searched only when the cache has no answer for this
    // id.
    if (cache.answersConflict(id()))
        return cache.hasConflict(id());
    return m_files.hasConflictFiles();
}

bool Entry::hasFailure(const LibraryCache &cache) const
{
    if (cache.answersFailure(id()))
        return cache.hasFailure(id());
    return FileSystem::instance().exists(m_files.failurePath());
}

void Entry::setDownloadErrorOnConflict(const LibraryCache &cache)
{
    if (m_syncError || !hasConflict(cache))
        return;
    LOG_WARNING(lcEntry, "setting download error: {}", id());
    FileSystem &fileSystem = FileSystem::instance();
    const QString failurePath = m_files.failurePath();
    // A failure file that is already there stays, so the synchroniser's own message is not
    // replaced by this general text.
    if (!fileSystem.exists(failurePath)) {
        // UTF-8, as statusAdditionalText reads it back: a translation may hold any letter.
        fileSystem.writeFile(failurePath, tr("Entry has unresolved conflict").toUtf8());
        LOG_WARNING(lcEntry, "writing missing failure file");
    }
    m_syncError = true;
    Q_EMIT statusChanged();
}

void Entry::handleSyncError(Entry::ConflictHandling handling)
{
    LOG_INFO(lcEntry, "handleSyncError: {} for entry {:?}", handling, id());
    FileSystem &fileSystem = FileSystem::instance();
    const QStringList copies = m_files.conflictFiles();
    if (!copies.isEmpty()) {
        // While conflict copies exist, NoAction and Retry return before the failure file and
        // m_syncError are touched, so the error stays. KeepLocal deletes the copies and goes on to
        // the clearing below. Without copies, the handling makes no difference: the failure is
        // cleared.
        switch (handling) {
        case ConflictHandling::NoAction:
            return;
        case ConflictHandling::Retry:
            Q_EMIT conflictingFiles(id(), copies);
            return;
        case ConflictHandling::KeepLocal:
            for (const QString &copy : copies) {
                LOG_WARNING(lcEntry, "removing conflict path {}", copy);
                fileSystem.remove(copy);
            }
            break;
        }
    }
    const QString failurePath = m_files.failurePath();
    if (fileSystem.exists(failurePath)) {
        LOG_WARNING(lcEntry, "removing failure path {}", failurePath);
        fileSystem.remove(failurePath);
    }
    // Read before it is cleared: only an entry that was in error asks for a download, while
    // statusChanged is sent either way.
    if (m_syncError)
        Q_EMIT downloadRequested();
    m_syncError = false;
    Q_EMIT statusChanged();
}

void Entry::processConflictingPathsAndUpdateState()
{
    // Brings the flag in line with the disk. An entry in error loses the error once its conflict
    // copies are gone, as NoAction returns early only while some remain; one without an error gets
    // it if copies are found.
    if (m_syncError)
        handleSyncError(ConflictHandling::NoAction);
    else
        setDownloadErrorOnConflict(LibraryCache());
}
