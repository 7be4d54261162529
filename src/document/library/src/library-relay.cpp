// Every entry's change signals become the library's, so that listeners connect once. Qt
// calls the receivers of one signal in the order they were connected: where an entry
// signal has both an entityChanged relay and a direct one, entityChanged comes first.

#include "library/library.h"

#include "library/libraryid.h"

#include "entry-relay.h"
#include "library-log.h"

namespace pefm::libs::library {

using ChangedType = navigation::Entity::ChangedType;

EntryRelay &Library::makeRelay(const std::shared_ptr<Entry> &entry)
{
    std::unique_ptr<EntryRelay> &relay = m_relays[entry.get()];
    relay = std::make_unique<EntryRelay>(*this, entry);
    return *relay;
}

void Library::dropRelay(const Entry *entry)
{
    m_relays.erase(entry);
}

void Library::connectEntryChanges(const std::shared_ptr<Entry> &entry, EntryRelay &relay)
{
    if (entry->type() == Entry::Type::Template)
        LOG_DEBUG(lcLibrary, "Skipping library explorer for:{}", entry->id());
    relay.connectBeforeAnnouncement(*entry);
}

void Library::connectLateRelays(const std::shared_ptr<Entry> &entry, const EntryRelay *relay)
{
    // A listener of the announcement may have taken the entry out of the library again, and
    // its relay with it.
    const auto found = m_relays.find(entry.get());
    if (found == m_relays.end() || found->second.get() != relay)
        return;
    found->second->connectAfterAnnouncement(*entry);
    // A load that repaired the entry's files asked for its store before anything listened.
    if (entry->takeHeldStoreRequest())
        Q_EMIT entry->requestStoreChangesAndUpload();
}

void Library::relayPageChange(const entry::Id &documentId, const QString &pageId)
{
    const auto libraryId = LibraryId::forPage(documentId, pageId);
    if (!libraryId) {
        LOG_WARNING(lcLibrary, "{}", libraryId.unwrap_error_as());
        return;
    }
    Q_EMIT entityChanged(libraryId.unwrap_as().toEntityId(), ChangedType::Edited);
}

void Library::onEntryLastModified(const std::weak_ptr<Entry> &weakEntry)
{
    Q_EMIT changed();
    const std::shared_ptr<Entry> entry = weakEntry.lock();
    if (!entry)
        return;
    const entry::Id parentId = entry->parentId();
    // The parent's own lastModifiedChanged comes back here, so the change climbs the tree.
    if (!parentId.isEmpty() && parentId != m_trashId) {
        if (const std::shared_ptr<Entry> parent = this->entry(parentId);
            parent && parent->type() == Entry::Type::Collection)
            std::static_pointer_cast<Collection>(parent)->invalidateLastModified();
    }
    Q_EMIT entryTimestampModified(entry);
}

} // namespace pefm::libs::library
