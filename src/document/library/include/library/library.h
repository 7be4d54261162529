#pragma once

// The one in-memory tree of everything in the library folder: documents, folders and
// custom templates, each a shared Entry held in one table by id, under three fixed folders
// that exist only in memory (the root "My files", "Trash" and "Templates"). The library
// loads the folder through its loader thread, keeps every entry attached to its parent
// (entries whose parent is missing wait under the root), relays every entry's signals as
// its own, creates, deletes and purges entries, cleans leftovers, queues missing page
// thumbnails, answers tag queries and keeps the installation's author id.
//
// GUI thread only, except the two LoadConsumer operations, which the loader calls on its
// thread and which touch only the pending results.

#include "library/loadworker.h"
#include "library/slumberinhibit.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/entry.h"

#include "entryfile/entry-id.h"

#include "filesystem/file-locker.h"

#include "navigation/entity.h"
#include "navigation/iselectivesync.h"

#include "shared/log.h"
#include "shared/taskqueue.h"

#include "crdt/uuid.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QmlEntryWrapper;

namespace pefm::libs::library {

class EntryRelay;

class Library : public QObject, public LoadConsumer
{
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
    Q_PROPERTY(entry::Id trashId READ trashId CONSTANT)

public:
    enum class State { Uninitialized = 0, Loading = 1, Ready = 2 };
    Q_ENUM(State)
    enum class OrphanType { Transient = 0, MarkAsOrphan = 1 };
    Q_ENUM(OrphanType)

    // The folder the meeting notes go to, the same id in every library.
    static const entry::Id &meetingNotesFolderId();
    // Creating folders, notebooks and pages and importing need more than this.
    static constexpr qint64 RequiredFreeSpace = 536870912;

    explicit Library(const LibraryConfig &config);
    ~Library() override;

    // Lookups. The empty id, "trash" and "templates" give the fixed folders.
    std::shared_ptr<Entry> entry(const entry::Id &id);
    std::shared_ptr<const Entry> entry(const entry::Id &id) const;
    Collection *rootCollection() const { return m_root.get(); }
    Collection *trashCollection() const { return m_trash.get(); }
    QString basePath() const { return m_basePath; }
    bool isReady() const { return m_state == State::Ready; }
    State state() const { return m_state; }
    entry::Id trashId() const { return m_trashId; }
    std::vector<Document *> documents() const;
    void forEachAncestor(const entry::Id &id,
                         const std::function<void(std::shared_ptr<Collection>)> &function);

    // The tree.
    void insertExistingEntry(std::shared_ptr<Entry> entry);
    // For entries that did not exist before: also marks them created.
    void insertEntry(std::shared_ptr<Entry> entry);
    void attachToParent(const std::shared_ptr<Entry> &entry, OrphanType orphanType);
    void onReparentNeeded(const entry::Id &id);

    // Lifecycle: false when already initialised or initialising.
    bool init();
    void clear();
    void setClearLeftoverLibrary(bool clear) { m_clearLeftoverLibrary = clear; }
    // Stops the work of every open document and waits for its queued jobs.
    void interruptAllDocuments();
    void setState(State state);
    // While held, load results that reach this thread wait instead of entering the tree:
    // the program holds them until its window's first frame, which the models' updates for
    // every entry would otherwise delay. Releasing takes in what waits, at once.
    void holdLoadResults();
    void releaseLoadResults();

    // Creating and removing entries.
    bool deleteEntry(const std::shared_ptr<Entry> &entry);
    bool deleteEntryById(const entry::Id &id);
    // Removes the entry's files and takes it out of the tree without a tombstone; true when
    // the entry was locked and its files went.
    bool purgeEntry(const entry::Id &id);
    bool hasEnoughFreeSpace() const;
    // Whether the volume of the path has more than RequiredFreeSpace; a volume that reports
    // nothing counts as full.
    static bool hasEnoughFreeSpaceAt(const QString &path);
    // Tells the person that a document's changes could not be written, and why, or that
    // they are written now.
    void reportUnsavedChanges(const Document &document, bool unsaved);
    // Whether new entries may be made: with room, in a library that takes writes. Otherwise
    // logs in the asker's category what kind of entry was refused, and tells the person why.
    bool mayCreate(qzlog::CategoryGetter category, const char *kind, const QString &refusedForSpace,
                   const QString &refusedReadOnly);

    // Thumbnails.
    // The thumbnail file of a page of a document; a missing one is queued to be made.
    std::optional<QString> thumbnailForPage(const entry::Id &documentId, int page);
    // Called as the slot of a document's missingThumbnailRequested.
    void onMissingThumbnail(int page);
    void clearThumbnailQueue(const std::shared_ptr<Document> &document);
    TaskQueue &thumbnailQueue() { return m_thumbnailQueue; }

    // The author id.
    void setDeviceId(const QString &deviceId);
    void setAuthorId(const crdt::Uuid &id);
    crdt::Uuid authorId() const { return m_authorId; }

    const SlumberInhibit *slumberInhibit() const { return &m_slumberInhibit; }

    // LoadConsumer, called on the loader thread.
    void setThreadedLoadResults(std::vector<std::shared_ptr<Entry>> &&results) override;
    void setThreadedAppendResults(const std::shared_ptr<Entry> &entry) override;

Q_SIGNALS:
    void cleanupStaleResourcesCompleted(entry::Id docUUID, bool success);
    void cleanupStaleResources(entry::Id docUUID);
    void requestEntryLocality(entry::Id id,
                              pefm::libs::navigation::ISelectiveSync::Locality locality);
    void entryUploadRequested(entry::Id id);
    void entryDownloadRequested(entry::Id id);
    void entryHasPendingStoreLines(entry::Id id, bool hasPending);
    void entryLockContested(entry::Id entry);
    void entryConflictingFiles(entry::Id id, QStringList entries);
    void entryTimestampModified(std::shared_ptr<Entry> entry);
    void downgradeDetected();
    void entryAdded(entry::Id id);
    void entryImported(QString visibleName, entry::Id id);
    void collectionCreated(QString visibleName, entry::Id id);
    void aboutToDeleteEntry(std::shared_ptr<Entry> entry);
    void entriesDeleted(QList<entry::Id> ids);
    // A person deleted the entry for good on this computer (emptied from the trash), and its
    // tombstone lies where sync spreads the deletion from.
    void entryDeletedForGood(entry::Id id);
    void loadProgress(int index, int total);
    void loadFailed(entry::Id id);
    void readyChanged(bool ready);
    void errorMessage(QString errorMessage);
    // Lasts until the changes are saved.
    void changesNotSaved(QString message);
    void changesSaved(QString message);
    void entriesTrashed(QList<entry::Id> ids);
    void entriesRestored(QList<entry::Id> ids);
    void requestLoadEntry(entry::Id id);
    void changed();
    void statusChanged(entry::Id id);
    void syncProgressChanged(entry::Id id);
    void downloadingChanged(entry::Id id);
    void downloadCompleted(entry::Id id);
    void exportProgressChanged(entry::Id id);
    void entityChanged(pefm::libs::navigation::EntityId id,
                       pefm::libs::navigation::Entity::ChangedType type);
    void tagsChanged();
    void threadedLoadResultsPending();
    void threadedAppendResultsPending();

public Q_SLOTS:
    void onImported(std::shared_ptr<Entry> entry, std::shared_ptr<Collection> parent);
    void onExcludedFromSyncEntriesChanged(entry::Ids excludedEntries) const;
    void onThreadedLoadResultsPending();
    void onThreadedAppendResultsPending();
    void onStaleResources(std::unordered_set<entry::Id> docUUIDs);
    void onCleanupStaleResourcesCompleted(entry::Id docUUID, bool success);

public:
    Q_INVOKABLE entry::Id meetingNotesId();
    Q_INVOKABLE bool isEmpty() const { return m_entries.isEmpty(); }
    Q_INVOKABLE QmlEntryWrapper *entryForId(entry::Id id);
    // The ids sorted by kind, each list in the order given: "folders", "documents" (every
    // other kind) and "missing", the ids of no entry. A grid sorts every id it lists at
    // each refill: a wrapper made for each id to read its kind cost the window's thread
    // most of its time while a sync brought in thousands of documents.
    Q_INVOKABLE QVariantMap entriesByKind(const QStringList &ids) const;
    Q_INVOKABLE entry::Id parentIdForId(entry::Id id) const;
    Q_INVOKABLE pefm::libs::navigation::EntityId
    entityIdForEntry(QmlEntryWrapper *entryWrapper) const;
    Q_INVOKABLE entry::Id createCollection(entry::Id parentId, QString visibleName);
    Q_INVOKABLE void purgeThumbnails();
    Q_INVOKABLE QString uniqueVisibleName(QString visibleName) const;
    Q_INVOKABLE void dumpLibrary() const;
    Q_INVOKABLE bool isValidName(QString entryName);
    Q_INVOKABLE QStringList tagLabels(bool includeEntryTags = true) const;
    Q_INVOKABLE QJsonArray taggedPages() const;
    Q_INVOKABLE int countArchivedDocuments() const;

private:
    void onLoadTimer();
    void postload(std::vector<std::shared_ptr<Entry>> entries);
    void insertLoadedEntry(const std::shared_ptr<Entry> &entry);
    void reportDowngrades(const std::vector<std::shared_ptr<Entry>> &entries);
    std::vector<std::shared_ptr<Entry>> takePendingResults();
    void initEntry(const std::shared_ptr<Entry> &entry);
    void registerEntryAsOrphan(const std::shared_ptr<Entry> &entry, OrphanType type);
    void recoverOrphans(const std::shared_ptr<Collection> &collection);
    void breakCollectionCycle(std::shared_ptr<Collection> child);
    void dumpTree(const Collection &collection, int depth,
                  std::unordered_set<const Entry *> &visited) const;

    // The relay of every entry's signals, through the entry's relay object: its entity
    // changes and direct relays, then those connected after the entry was announced.
    friend class EntryRelay;
    EntryRelay &makeRelay(const std::shared_ptr<Entry> &entry);
    void dropRelay(const Entry *entry);
    void connectEntryChanges(const std::shared_ptr<Entry> &entry, EntryRelay &relay);
    void connectLateRelays(const std::shared_ptr<Entry> &entry, const EntryRelay *relay);
    void relayPageChange(const entry::Id &documentId, const QString &pageId);
    void queueMissingThumbnail(Document *document, int page);
    void onEntryLastModified(const std::weak_ptr<Entry> &weakEntry);

    // Clean-up of leftovers.
    void cleanupIntermediateFiles();
    void cleanInvalidEntry(std::shared_ptr<Entry> entry);
    void cleanupNextStaleResource();

    QHash<entry::Id, std::shared_ptr<Entry>> m_entries;
    // One for each entry of the table, removed with it.
    std::unordered_map<const Entry *, std::unique_ptr<EntryRelay>> m_relays;
    std::shared_ptr<Collection> m_root;
    std::shared_ptr<Collection> m_templates;
    std::shared_ptr<Collection> m_trash;
    std::shared_ptr<Collection> m_meetingNotes;
    mutable std::mutex m_meetingNotesMutex;
    entry::Id m_trashId;
    TaskQueue m_thumbnailQueue;
    State m_state = State::Uninitialized;
    SlumberInhibit m_slumberInhibit;
    bool m_clearLeftoverLibrary = false;
    crdt::Uuid m_authorId;
    FileLocker m_enumerationLock;
    QTimer m_loadTimer;
    std::mutex m_staleMutex;
    std::unordered_set<entry::Id> m_staleResourceIds;
    QString m_basePath;
    std::mutex m_pendingMutex;
    std::vector<std::shared_ptr<Entry>> m_pendingResults;
    bool m_loadResultsHeld = false;
    bool m_heldFullLoad = false;
    bool m_heldAppends = false;
    LibraryLoader m_loader;
};

// Debug texts: "Entry(0x...) " name, id, type; "Collection(0x...) " name, id.
QDebug operator<<(QDebug debug, const Entry *entry);
QDebug operator<<(QDebug debug, const std::shared_ptr<Entry> &entry);
QDebug operator<<(QDebug debug, const Collection *collection);

} // namespace pefm::libs::library

Q_DECLARE_METATYPE(std::shared_ptr<Collection>)
