// Every entry's change signals become the library's, so that listeners connect once. Qt
// calls the receivers of one signal in the order they were connected: where an entry
// signal has both an entityChanged relay and a direct one, entityChanged comes first.

#include "library/library.h"

#include "library/libraryid.h"

#include "library-log.h"

#include <QMetaMethod>

namespace pefm::libs::library {

using ChangedType = navigation::Entity::ChangedType;

namespace {

// Qt keeps a table of each sender's signals that grows, eight slots at a time, to the
// highest signal connected so far, and keeps every smaller table it replaced until the
// next disconnect. Wiring an entry signal by signal, in no order of their indexes, would
// leave a document holding about twice its final table. One connection to the entry's last
// signal, undone at once, sizes the table in one step and frees the tables left so far.
void sizeSignalTable(QObject *entry)
{
    static QObject sink;
    static const QMetaMethod ignored
        = QObject::staticMetaObject.method(QObject::staticMetaObject.indexOfSignal("destroyed()"));
    const QMetaObject *meta = entry->metaObject();
    for (int index = meta->methodCount() - 1; index >= 0; --index) {
        const QMetaMethod method = meta->method(index);
        if (method.methodType() == QMetaMethod::Signal) {
            QObject::disconnect(
                QObject::connect(entry, method, &sink, ignored, Qt::DirectConnection));
            return;
        }
    }
}

} // namespace

void Library::connectEntryChanges(const std::shared_ptr<Entry> &entry)
{
    sizeSignalTable(entry.get());
    if (entry->type() == Entry::Type::Template) {
        LOG_DEBUG(lcLibrary, "Skipping library explorer for:{}", entry->id());
        return;
    }
    const navigation::EntityId entityId(entry->id().toString());
    Entry *source = entry.get();
    const auto edited = [this, entityId] { Q_EMIT entityChanged(entityId, ChangedType::Edited); };

    connect(source, &Entry::parentIdChanged, this,
            [this, entityId] { Q_EMIT entityChanged(entityId, ChangedType::Moved); });
    connect(source, &Entry::isTrashedChanged, this,
            [this, entityId] { Q_EMIT entityChanged(entityId, ChangedType::TrashState); });
    connect(source, &Entry::isValidChanged, this, edited);
    connect(source, &Entry::syncProgressChanged, this, edited);
    connect(source, &Entry::exportProgressChanged, this, edited);
    connect(source, &Entry::subtextChanged, this, edited);
    connect(source, &Entry::progressTextChanged, this, edited);
    connect(source, &Entry::lastModifiedTextChanged, this, edited);
    connect(source, &Entry::thumbnailChanged, this, edited);
    connect(source, &Entry::lastModifiedChanged, this, edited);
    connect(source, &Entry::visibleNameChanged, this, edited);
    connect(source, &Entry::excludedFromSyncChanged, this, edited);
    connect(source, &Entry::isPinnedChanged, this, edited);
    connect(source, &Entry::statusChanged, this, edited);
    connect(source, &Entry::downloadingChanged, this, edited);
    connect(source, &Entry::exportCanceled, this, edited);
    connect(source, &Entry::entryTagsChanged, this, [this, entityId] {
        Q_EMIT tagsChanged();
        Q_EMIT entityChanged(entityId, ChangedType::Edited);
    });
    connect(source, &Entry::isNewChanged, this, edited);

    if (entry->type() == Entry::Type::Document) {
        const auto document = std::static_pointer_cast<Document>(entry);
        Document *doc = document.get();
        const entry::Id id = entry->id();
        connect(doc, &Document::pageCountChanged, this, edited);
        connect(doc, &Document::fileTypeChanged, this, edited);
        connect(doc, &Document::lockedByPasswordChanged, this, edited);
        connect(doc, &Document::pageTagsChanged, this, [this, id](const QStringList &pageIds) {
            Q_EMIT tagsChanged();
            for (const QString &pageId : pageIds)
                relayPageChange(id, pageId);
        });
        connect(doc, &Document::documentMetadataChanged, this, edited);
        connect(doc, &Document::sizeInBytesChanged, this, edited);
        connect(doc, &Document::coverPageNumberChanged, this, edited);
        connect(doc, &Document::lastOpenedChanged, this, edited);
        // Holds the document, to read the page id of a page number; purging and clear()
        // disconnect it.
        connect(doc, &Document::thumbnailUpdated, this, [this, document, entityId](int pageNumber) {
            relayPageChange(document->id(), document->pageIdAt(pageNumber));
            Q_EMIT entityChanged(entityId, ChangedType::Edited);
        });
        connect(doc, &Document::cleanupStaleResourcesCompleted, this,
                &Library::onCleanupStaleResourcesCompleted, Qt::QueuedConnection);
    } else if (entry->type() == Entry::Type::Collection) {
        connect(static_cast<Collection *>(source), &Collection::childrenChanged, this, edited);
    }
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

void Library::connectDirectRelays(const std::shared_ptr<Entry> &entry)
{
    Entry *source = entry.get();
    const entry::Id id = entry->id();
    const std::weak_ptr<Entry> weakEntry = entry;
    connect(source, &Entry::uploadRequested, this, [this, id] { Q_EMIT entryUploadRequested(id); });
    connect(source, &Entry::downloadRequested, this,
            [this, id] { Q_EMIT entryDownloadRequested(id); });
    // Emitted on the thread that met the contested lock: the holder is asked to let go while
    // that thread waits.
    connect(
        source, &Entry::lockContested, this,
        [this](const entry::Id &contested) { Q_EMIT entryLockContested(contested); },
        Qt::DirectConnection);
    connect(source, &Entry::isPinnedChanged, this, &Library::changed);
    connect(source, &Entry::conflictingFiles, this, &Library::entryConflictingFiles);
    connect(source, &Entry::lastModifiedChanged, this,
            [this, weakEntry] { onEntryLastModified(weakEntry); });
    if (entry->type() != Entry::Type::Document)
        return;
    auto *doc = static_cast<Document *>(source);
    connect(doc, &Document::missingThumbnailRequested, this, &Library::onMissingThumbnail);
    connect(doc, &Document::localityRequested, this, &Library::requestEntryLocality);
    connect(doc, &Document::lastOpenedChanged, this, [this, weakEntry] {
        Q_EMIT changed();
        if (const std::shared_ptr<Entry> alive = weakEntry.lock())
            Q_EMIT entryTimestampModified(alive);
    });
    connect(doc, &Document::hasPendingStoreLines, this,
            [this, id](bool pending) { Q_EMIT entryHasPendingStoreLines(id, pending); });
}

void Library::connectLateRelays(const std::shared_ptr<Entry> &entry)
{
    Entry *source = entry.get();
    const entry::Id id = entry->id();
    connect(source, &Entry::statusChanged, this, [this, id] { Q_EMIT statusChanged(id); });
    connect(source, &Entry::syncProgressChanged, this,
            [this, id] { Q_EMIT syncProgressChanged(id); });
    connect(source, &Entry::downloadingChanged, this, [this, id](bool downloading) {
        Q_EMIT downloadingChanged(id);
        if (!downloading)
            Q_EMIT downloadCompleted(id);
    });
    connect(source, &Entry::exportProgressChanged, this,
            [this, id] { Q_EMIT exportProgressChanged(id); });
    // Queued to the entry: the store runs later, never inside the code that asked for it.
    connect(source, &Entry::requestStoreChangesAndUpload, source, &Entry::storeChangesAndUpload,
            Qt::QueuedConnection);
    // A load that repaired the entry's files asked for its store before anything listened.
    if (entry->takeHeldStoreRequest())
        Q_EMIT source->requestStoreChangesAndUpload();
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
