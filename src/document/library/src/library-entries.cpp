// Adding entries to the tree and taking them out again.

#include "library/library.h"

#include "entry-relay.h"
#include "library-log.h"

#include "entry/document.h"
#include "filesystem/file-system.h"

#include <QDateTime>
#include <QSet>

#include <mutex>

namespace pefm::libs::library {

bool Library::hasEnoughFreeSpace() const
{
    return hasEnoughFreeSpaceAt(m_basePath);
}

bool Library::hasEnoughFreeSpaceAt(const QString &path)
{
    const std::optional<qint64> available = FileSystem::instance().availableSpace(path);
    // Space that cannot be determined counts as too little, and exactly RequiredFreeSpace is not
    // enough either.
    return available && *available > RequiredFreeSpace;
}

// Tells the person how the storing of a document's changes stands. The free space is measured at
// the time of this call, and when there is enough, the message names the unwritable folder as the
// cause.
void Library::reportUnsavedChanges(const Document &document, bool unsaved)
{
    const QString name = document.visibleName();
    if (!unsaved) {
        LOG_INFO(lcLibrary, "The changes to {} are stored again", document.id());
        Q_EMIT changesSaved(tr("The changes to \"%1\" are saved").arg(name));
        return;
    }
    // Both keep the changes in memory and store them by themselves once the disk takes them;
    // what the person can do differs.
    if (!hasEnoughFreeSpace()) {
        LOG_WARNING(lcLibrary, "The changes to {} are not stored: not enough free disk space",
                    document.id());
        Q_EMIT changesNotSaved(tr("Not enough free disk space: the last changes to \"%1\" are "
                                  "not saved yet. They are saved once there is room.")
                                   .arg(name));
        return;
    }
    LOG_WARNING(lcLibrary, "The changes to {} are not stored: the library cannot be written",
                document.id());
    Q_EMIT changesNotSaved(tr("The library folder cannot be written: the last changes to \"%1\" "
                              "are not saved yet. Make it writable again to save them.")
                               .arg(name));
}

// Emits at most one message, the one about space taking precedence when both conditions fail. It
// has to be asked before the entry is made, as it undoes nothing.
bool Library::mayCreate(qzlog::CategoryGetter category, const char *kind,
                        const QString &refusedForSpace, const QString &refusedReadOnly)
{
    // Asked for by a person, who would otherwise see nothing happen.
    if (!hasEnoughFreeSpace()) {
        LOG_WARNING(*category, "Not enough free disk space, refusing to create new {}", kind);
        Q_EMIT errorMessage(refusedForSpace);
        return false;
    }
    // An entry made in memory that no file holds would be gone after the next start.
    if (!FileSystem::instance().isWritableFolder(m_basePath)) {
        LOG_WARNING(*category, "The library folder cannot be written, refusing to create new {}",
                    kind);
        Q_EMIT errorMessage(refusedReadOnly);
        return false;
    }
    return true;
}

// Returns a default id when mayCreate refuses. A parent that is unknown or not a collection does
// not stop the creation: the new folder then goes under the root.
entry::Id Library::createCollection(entry::Id parentId, QString visibleName)
{
    if (!mayCreate(lcLibrary, "collection", tr("Not enough free disk space to create a folder"),
                   tr("The library folder cannot be written, so the folder was not made. "
                      "Make it writable again.")))
        return {};
    std::shared_ptr<Entry> parentEntry = entry(parentId);
    std::shared_ptr<Collection> parent;
    if (parentEntry && parentEntry->type() == Entry::Type::Collection) {
        parent = std::static_pointer_cast<Collection>(parentEntry);
    } else {
        LOG_WARNING(lcLibrary,
                    "Trying to create collection with invalid parent, defaulting to "
                    "toplevel");
        parent = m_root;
    }
    const std::shared_ptr<Collection> collection = Collection::create(visibleName, m_basePath);
    // A lock that cannot be taken does not stop the creation; the flag only keeps the end of the
    // method from releasing a lock this call never got. The parent id is set before the store, so
    // that the store sees the entry in its final place.
    const bool locked = collection->lock();
    collection->setParentId(parent->id());
    parent->add(collection);
    insertEntry(collection);
    collection->storeChangesAndUpload();
    Q_EMIT collectionCreated(visibleName, collection->id());
    if (locked)
        collection->unlock();
    return collection->id();
}

// Compares with case and against the entries of the whole library, not of one folder. With "Notes"
// and "Notes 2" taken, "Notes" becomes "Notes 3"; numbering starts at 2, and a free name is
// returned unchanged.
QString Library::uniqueVisibleName(QString visibleName) const
{
    QSet<QString> names;
    for (const std::shared_ptr<Entry> &entry : m_entries)
        names.insert(entry->visibleName());
    if (!names.contains(visibleName))
        return visibleName;
    for (int n = 2;; ++n) {
        const QString candidate = visibleName + u' ' + QString::number(n);
        if (!names.contains(candidate))
            return candidate;
    }
}

bool Library::isValidName(QString entryName)
{
    return !entryName.trimmed().isEmpty();
}

// Answers from m_meetingNotes when it is set, else looks the folder up by its id, and creates it
// under the root only when no collection has that id. The mutex guards just the member and is free
// during the lookup, the creation and the signal, so a slot of collectionCreated may call this
// method again.
entry::Id Library::meetingNotesId()
{
    {
        std::lock_guard guard(m_meetingNotesMutex);
        if (m_meetingNotes)
            return m_meetingNotes->id();
    }
    const std::shared_ptr<Entry> found = entry(meetingNotesFolderId());
    std::shared_ptr<Collection> folder;
    if (found && found->type() == Entry::Type::Collection)
        folder = std::static_pointer_cast<Collection>(found);
    if (!folder) {
        folder = std::make_shared<Collection>(meetingNotesFolderId(), m_basePath);
        folder->setVisibleName(tr("Meeting Notes"));
        m_root->add(folder);
        insertEntry(folder);
        folder->storeChangesAndUpload();
        LOG_INFO(lcLibrary, "created meeting notes folder {}", folder->id());
        Q_EMIT collectionCreated(folder->visibleName(), folder->id());
    }
    std::lock_guard guard(m_meetingNotesMutex);
    m_meetingNotes = folder;
    return folder->id();
}

void Library::onImported(std::shared_ptr<Entry> entry, std::shared_ptr<Collection> parent)
{
    // An import that yielded no entry adds nothing and sends no signal.
    if (!entry)
        return;
    const bool locked = entry->lock();
    if (!parent)
        parent = m_root;
    // The same order as in createCollection: parent id, tree, store, then the signal, with the
    // lock held throughout if it could be taken.
    entry->setParentId(parent->id());
    parent->add(entry);
    insertEntry(entry);
    entry->storeChangesAndUpload();
    Q_EMIT entryImported(entry->visibleName(), entry->id());
    if (locked)
        entry->unlock();
}

// Returns true once the files are gone, even if the tombstone could not be written, which is only
// logged. The root, the trash and the templates collection are refused.
bool Library::deleteEntry(const std::shared_ptr<Entry> &entry)
{
    if (!entry) {
        LOG_WARNING(lcLibrary, "Cannot delete entry (nullptr)");
        return false;
    }
    if (entry == m_root || entry == m_trash || entry == m_templates) {
        LOG_WARNING(lcLibrary, "Cannot delete static collection:{}({})", entry->id(),
                    entry->visibleName());
        return false;
    }
    const entry::Id id = entry->id();
    LOG_WARNING(lcLibrary, "Deleting entry: {}", id);
    // Sync spreads a deletion only where the tombstone lies: it is written only once the
    // files are gone, or the cloud would drop an entry the user still has.
    if (!purgeEntry(id)) {
        LOG_WARNING(lcLibrary, "Entry {} was not deleted, no tombstone written", id);
        return false;
    }
    // The tombstone's content is the local time of the deletion as text.
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::TextDate).toLatin1();
    if (!FileSystem::instance().writeFile(entry->files().tombstonePath(), stamp))
        LOG_WARNING(lcLibrary, "Failed to write the tombstone of {}", id);
    Q_EMIT entryDeletedForGood(id);
    return true;
}

bool Library::deleteEntryById(const entry::Id &id)
{
    const std::shared_ptr<Entry> found = entry(id);
    if (!found) {
        LOG_WARNING(lcLibrary, "Unable to find entry with id:{}", id);
        return false;
    }
    return deleteEntry(found);
}

bool Library::purgeEntry(const entry::Id &id)
{
    // This pointer keeps the entry alive to the end of the method, after the parent and m_entries
    // have let go of it.
    const std::shared_ptr<Entry> found = m_entries.value(id);
    if (!found)
        return false;
    {
        // Forgets the cached folder, so that meetingNotesId does not go on returning the id of a
        // removed entry. If the lock below fails, the cost is one more lookup.
        std::lock_guard guard(m_meetingNotesMutex);
        if (m_meetingNotes == found)
            m_meetingNotes.reset();
    }
    if (!found->lock()) {
        LOG_WARNING(lcLibrary, "Failed to lock and purge {}", id);
        return false;
    }
    // Listeners still find the entry in the tree and its files on disk here; entriesDeleted comes
    // only after both steps.
    Q_EMIT aboutToDeleteEntry(found);
    LOG_WARNING(lcLibrary, "Removing entry {} from library", id);
    if (found->type() == Entry::Type::Document) {
        const auto document = std::static_pointer_cast<Document>(found);
        clearThumbnailQueue(document);
        // A store still queued on the worker would write into the files about to go: the
        // worker's jobs are interrupted and waited for before anything is removed.
        document->finishDocumentWorker();
    } else if (found->type() == Entry::Type::Collection) {
        const auto collection = std::static_pointer_cast<Collection>(found);
        for (const std::shared_ptr<Entry> &child : collection->children()) {
            collection->remove(child);
            // The children are not deleted with their collection: they stay in m_entries, without
            // this parent and marked as orphans.
            child->setMarkedAsOrphan(true);
        }
    }
    bool filesDeleted = false;
    {
        // The clean-up of leftovers takes this same lock, so the two do not remove files at the
        // same time. The scope releases it before the signals below.
        std::unique_lock enumeration(m_enumerationLock);
        filesDeleted = found->deleteFiles();
    }
    // Cuts every connection to the entry's signals first, so that whatever the steps below make it
    // emit no longer reaches anyone.
    disconnect(found.get(), nullptr, nullptr, nullptr);
    dropRelay(found.get());
    found->stopUploadTimer();
    if (const std::shared_ptr<Collection> parent = found->parent())
        parent->remove(found);
    m_entries.remove(id);
    Q_EMIT entriesDeleted({id});
    Q_EMIT changed();
    found->unlock();
    // False means that files were left although the entry has already gone from the tree and from
    // m_entries; deleteEntry then writes no tombstone.
    return filesDeleted;
}

// Goes in the order purgeEntry uses for one document: the thumbnail queue first, then the worker.
// The documents are finished one after another, so the call lasts as long as their waits together.
void Library::interruptAllDocuments()
{
    m_thumbnailQueue.cleanupAll();
    for (Document *document : documents())
        document->finishDocumentWorker();
}

} // namespace pefm::libs::library
