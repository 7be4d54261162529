#pragma once

// Fills the Local slots of the sync tree from the library folder, one bounded step per call:
// one entry's listing, one file's stat and reuse decision, or one 128 KiB chunk of one file's
// hash. Files whose size and modification time show no change keep their Previous hash.
// A document that the caller lets it check unlocked and that shows no change at all since
// its last sync, with the cloud holding that same state, is taken as it is, without its lock:
// nothing of it is read but its files' sizes and times, and any change sends it the locked way.
// What an unlockable, conflicting or broken entry means for the sync is the caller's: the
// builder reports such entries through its callbacks.

#include "sync_core/node-hasher.h"
#include "sync_core/protocol-flag.h"
#include "sync_core/root-node.h"
#include "sync_core/settled-entries.h"
#include "sync_core/state.h"
#include "sync_core/syncreport.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "filesystem/error.h"
#include "filesystem/file-system.h"
#include "pestd/expected.h"
#include "shared/enum-names.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace entry {
class Files;
}

namespace qzsync {

class EntryNode;
class Node;
class RootNode;

// The top level of the library's folder as one read of it gave it, which the batches of one
// sync share: each batch after the first reads again only the names of the documents that
// the batches before it locked, which are all that the sync itself changes there, instead of
// the whole folder. A change anyone else makes comes with a request for a sync, and a sync
// asked for during another starts from a new read.
class LibraryListing
{
public:
    // Each name with whether it is a folder.
    using Names = QHash<QString, bool>;

    bool isReadFor(const QString &basePath) const { return m_read && basePath == m_basePath; }
    // Whether reading the touched documents' names again costs less than reading the folder.
    bool refreshIsCheaper() const;
    // The folder read whole.
    pestd::expected<void, pefs::Error> read(const QString &basePath);
    // The names of these documents are read again before the listing serves next.
    void touch(const std::vector<entry::Id> &ids)
    {
        for (const entry::Id &id : ids)
            m_touched.insert(id);
    }
    void refreshTouched();

    const Names &names() const { return m_names; }
    // The ids of the documents with a metadata file, in order.
    const std::vector<QByteArray> &documents() const { return m_documents; }

private:
    void refresh(const entry::Id &id, const FileSystem::OpenFolder &folder);

    QString m_basePath;
    bool m_read = false;
    Names m_names;
    std::vector<QByteArray> m_documents;
    QSet<entry::Id> m_touched;
};

class LocalTreeBuilder
{
public:
#define QZ_SYNC_LOCAL_TREE_ERROR_LIST(X)                                                           \
    X(FailedToLockLibrary, 0) X(PreviousMissingTree, 1) X(FileSystem, 2)
    enum class Error : std::int32_t { QZ_SYNC_LOCAL_TREE_ERROR_LIST(QZ_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(Error, QZ_SYNC_LOCAL_TREE_ERROR_LIST)

    struct Config
    {
        QString basePath;
        RootNode &root;
        qint64 previousSyncTime = 0;
        std::int32_t treeVersion = 8;
        ProtocolFlag protocolFlag = ProtocolFlag::Full;
        SchemaVersion schemaVersion = SchemaVersion::hashOfHashesV3;
        bool lowResolutionFSModifiedTime = false;
        SyncMode syncMode = SyncMode::Sync1_5;
        // Kept by the caller across builders, and read whole only when it serves another
        // folder or none yet; null: the folder is read for this builder alone.
        LibraryListing *listing = nullptr;
    };

    static constexpr qsizetype kHashChunkSize = 0x20000;

    explicit LocalTreeBuilder(Config config);
    virtual ~LocalTreeBuilder();
    LocalTreeBuilder(const LocalTreeBuilder &) = delete;
    LocalTreeBuilder &operator=(const LocalTreeBuilder &) = delete;

    virtual void stopHashing();

    pestd::expected<void, Error> populateEntries();
    bool isDone() const;
    void process();

    // The entry in work, or the next one.
    entry::Id currentEntryId() const;
    const std::vector<QByteArray> &entries() const
    {
        return *m_entries;
    }

    std::function<bool(const entry::Id &)> callback_lock;
    std::function<void(EntryNode &)> callback_finalizeLockedEntry;
    std::function<void(const entry::Id &, const entry::file::Path &)> callback_unresolved_conflict;
    std::function<void(const entry::Id &, const entry::file::Path &, const QString &)>
        callback_release;
    std::function<void(SyncReport::Msg)> callback_report;
    // Whether the document may be checked for changes without its lock; unset: never.
    std::function<bool(const EntryNode &)> callback_mayCheckUnlocked;
    // A document found unchanged since its last sync by its files' sizes and times.
    std::function<void(const EntryNode &)> callback_takenUnchanged;
    // Whether an earlier batch of the same sync found the document unchanged at the Previous
    // hash it has now, with nothing asked of it since: it is taken as it is, without looking
    // at its files again, with the Local hash that batch computed for it (null: not found).
    // Unset: never.
    std::function<const NodeHash *(const EntryNode &)> callback_unchangedInThisSync;
    // Whether the batch holds as many locks as it may: a document that would need one is
    // left for a later batch before anything of it is read. Unset: never.
    std::function<bool()> callback_locksFull;
    // Whether the batch refuses the lock of every document from here on, whatever it is (the
    // locker's first check): a document of the library that the tree has no node of is then
    // left for a later batch without one. Unset: never.
    std::function<bool()> callback_refusesEveryLock;

    qint64 fsIterationTime = 0;
    qint64 fileHashingTime = 0;
    qint64 dirHashingTime = 0;
    qint64 lockingTime = 0;

    // The files of an entry that sync takes into account, relative to the base path.
    static pestd::expected<entry::file::Paths, std::string>
    findFilesInEntry(const QString &basePath, const entry::Id &id);
    // Reuse of the Previous hash: same size, and the same modification time or one older than
    // the previous sync by the tolerance.
    bool canReuseHash(const Node &child, qint64 modified, qint64 size) const;
    // Whether the library's folder held a file or folder of that name when populateEntries
    // read it.
    bool wasListed(const QString &name) const
    {
        return m_topLevel.contains(name);
    }

    // Whether a document without a node is left out of the tree while every lock is refused;
    // on unless a test compares it with the whole way.
    static bool leavesOutUnlockable();
    static void setLeavingOutUnlockable(bool on);

private:
    // What one read of a folder found in it: each name with whether it is a folder.
    using Listing = LibraryListing::Names;

    void beginEntry();
    void takeEntryFiles(const entry::Id &id);
    // Where the entry's node is in the tree's entries, or would be.
    std::size_t placeOf(QByteArrayView key) const;
    // The entry's node, made when the tree has none (RootNode::getOrCreateEntry); null when
    // the tree has none and the document would only be rolled back for want of a lock.
    EntryNode *entryNodeFor(QByteArrayView key);
    // Whether the document the tree has no node of is left out of it.
    bool leavesOut(QByteArrayView key) const;
    // The node of every document of the listing from that one on that the tree lacks.
    void makeEntryNodes(std::size_t from);
    // findFilesInEntry for a document checked without its lock: what the library's folder
    // holds is taken from the batch's read of it, and the document's folder read once.
    pestd::expected<entry::file::Paths, std::string> findFilesListed(const entry::Id &id,
                                                                     const Listing &folder);
    // The document's folder as one read gives it; empty where there is none.
    Listing listDocumentFolder(const entry::Id &id) const;
    void processCurrentChild();
    void hashChunk();
    void finishEntry();
    void nextEntry();
    bool takeUnchanged(EntryNode &entry, const Listing &folder);
    bool takePrevious(EntryNode &entry);
    // takePrevious with the entry's Local hash known already.
    void takePrevious(EntryNode &entry, const NodeHash &local);
    // The settled document the root holds beside the tree under the name, if any.
    SettledEntries::Item *heldSettled(QByteArrayView name);
    // Its place among the held settled documents; their count for none.
    std::size_t heldPlaceOf(QByteArrayView name);
    // Whether the walk takes the held settled document unchanged, as it would take it in the
    // tree: then it stays held, its Previous hashes standing for the Local ones.
    bool takesHeldSettled(const EntryNode &entry) const;
    // Every held settled document back in the tree, the ones the walk took unchanged with
    // their Local hashes, the others as the server build left them.
    void putBackHeldSettled();

    NodeHasher m_hasher {kHashChunkSize};
    // The listing's, which outlives the builder, or the builder's own.
    LibraryListing m_ownListing;
    const std::vector<QByteArray> *m_entries = &m_ownListing.documents();
    QSet<QByteArray> m_foundFiles;
    // The library's folder, as populateEntries read it.
    Listing m_topLevel;
    // The library's folder held open while the builder works, for the documents it checks
    // without their locks.
    std::optional<FileSystem::OpenFolder> m_libraryFolder;
    bool m_readyForProcess = false;
    std::size_t m_currentEntryIndex = 0;
    // Where in the tree's entries the next document's node is looked for first.
    std::size_t m_entryHint = 0;
    // Whether the nodes of the documents still to come in the walk were made in one pass.
    bool m_entryNodesMade = false;
    // The nodes made one at a time so far.
    std::size_t m_entryNodesInserted = 0;
    // Where among the held settled documents the next name is looked for first.
    std::size_t m_settledHint = 0;
    // The held settled documents the walk took unchanged.
    std::vector<EntryNode *> m_settledTaken;
    std::size_t m_currentChildIndex = 0;
    EntryNode *m_entryNode = nullptr;
    Node *m_child = nullptr;
    Config m_config;
};

} // namespace qzsync
