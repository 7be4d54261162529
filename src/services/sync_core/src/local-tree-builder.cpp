// The walk over the library's documents that builds the Local side of the tree: each
// document's lock, its files and their hashes. The library's listing is in
// library-listing.cpp, the reads of a document's files in local-tree-builder-files.cpp, the
// tree's nodes and what is taken from the batches before in local-tree-builder-nodes.cpp.

#include "sync_core/local-tree-builder.h"

#include "hash-helper.h"
#include "local-tree-names.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace qzsync {

namespace {

std::atomic<bool> leavingOutUnlockable {true};

// What the cloud holds of the document is what the last sync left, with nothing marked on the
// way: only such a document can be taken as it is without its lock.
bool isSyncedAsBefore(const EntryNode &entry)
{
    const NodeHash &previous = entry.hash(Location::Previous);
    return entry.markers() == 0 && hasUsablePreviousHash(entry)
        && previous == entry.hash(Location::Server);
}

bool hasStaleResources(const QString &documentFolder)
{
    FileSystem &fileSystem = FileSystem::instance();
    if (!fileSystem.isDir(documentFolder))
        return false;
    const auto names = fileSystem.listRecursive(
        documentFolder, FileSystem::hasExtension(u".staleresources"), FileSystem::Files);
    return names && !names.unwrap_as().empty();
}

// The same, from a listing of the document's folder.
template<typename Listing>
bool listsStaleResources(const Listing &folder)
{
    return std::any_of(folder.keyBegin(), folder.keyEnd(), [&folder](const QString &name) {
        return name.endsWith(u".staleresources") && !folder.value(name);
    });
}

} // namespace

LocalTreeBuilder::LocalTreeBuilder(Config config) : m_config(std::move(config))
{
    PESTD_ASSERT(m_config.basePath.endsWith(QLatin1Char('/')),
                 "m_config.basePath.endsWith(QLatin1Char('/'))");
    PESTD_ASSERT(m_config.protocolFlag != ProtocolFlag::None,
                 "m_config.protocolFlag != ProtocolFlag::None");
}

LocalTreeBuilder::~LocalTreeBuilder() = default;

bool LocalTreeBuilder::leavesOutUnlockable()
{
    return leavingOutUnlockable.load(std::memory_order_relaxed);
}

void LocalTreeBuilder::setLeavingOutUnlockable(bool on)
{
    leavingOutUnlockable.store(on, std::memory_order_relaxed);
}

void LocalTreeBuilder::stopHashing()
{
    m_hasher.reset();
}

entry::Id LocalTreeBuilder::currentEntryId() const
{
    return m_currentEntryIndex < m_entries->size()
        ? entry::Id(QByteArrayView((*m_entries)[m_currentEntryIndex]))
        : entry::Id();
}

pestd::expected<void, LocalTreeBuilder::Error> LocalTreeBuilder::populateEntries()
{
    PESTD_ASSERT(!m_readyForProcess, "!m_readyForProcess");
    const localtree::SectionTimer timer(fsIterationTime);
    const QString lockPath = entry::file::libraryEnumerationLockPath();
    FileLocker lock(lockPath);
    if (!lock.lock()) {
        LOG_WARNING(lcSyncTree, "Unable to acquire library lock: {} with error: '{}'", lockPath,
                    static_cast<int>(lock.error()));
        return pestd::make_unexpected(Error::FailedToLockLibrary);
    }
    LibraryListing &listing = m_config.listing ? *m_config.listing : m_ownListing;
    if (listing.isReadFor(m_config.basePath) && listing.refreshIsCheaper()) {
        listing.refreshTouched();
    } else if (auto read = listing.read(m_config.basePath); !read) {
        LOG_CRITICAL(lcSyncTree, "Failed to scan {} for entries: {}", m_config.basePath,
                     read.unwrap_error_as());
        return pestd::make_unexpected(Error::FileSystem);
    }
    // Shared with the listing, not copied: neither changes while the builder works, and a copy
    // of the documents' ids would touch every id of the library in every batch.
    m_topLevel = listing.names();
    m_entries = &listing.documents();
    m_config.root.leftOut().clear();
    m_libraryFolder.emplace(m_config.basePath);
    m_readyForProcess = true;
    return {};
}

bool LocalTreeBuilder::isDone() const
{
    return m_readyForProcess && m_currentEntryIndex == m_entries->size()
        && m_currentChildIndex == 0;
}

void LocalTreeBuilder::process()
{
    PESTD_ASSERT(!isDone(), "!isDone()");
    PESTD_ASSERT(m_readyForProcess, "m_readyForProcess");
    PESTD_ASSERT(callback_lock, "callback_lock");
    PESTD_ASSERT(callback_finalizeLockedEntry, "callback_finalizeLockedEntry");
    PESTD_ASSERT(callback_release, "callback_release");
    if (!m_entryNode) {
        beginEntry();
        return;
    }
    if (m_entryNode->isMarked(Marker::Rollback)) {
        PESTD_ASSERT(!m_hasher.isHashing(), "!m_hasher.isHashing()");
        finishEntry();
        return;
    }
    if (m_hasher.isHashing()) {
        hashChunk();
        return;
    }
    if (m_currentChildIndex < m_entryNode->children().size()) {
        m_child = m_entryNode->children()[m_currentChildIndex].get();
        processCurrentChild();
        ++m_currentChildIndex;
        return;
    }
    finishEntry();
}

void LocalTreeBuilder::beginEntry()
{
    PESTD_ASSERT(!m_entryNode, "!m_entryNode");
    PESTD_ASSERT(m_currentChildIndex == 0, "m_currentChildIndex == 0");
    // Named by the listing's bytes until the document needs an id of its own: most of a later
    // batch's documents were settled by an earlier one, and a copy of each one's name would
    // be an allocation for every document of the library in every batch.
    const QByteArrayView name((*m_entries)[m_currentEntryIndex]);
    if (SettledEntries::Item *held = heldSettled(name)) {
        if (takesHeldSettled(*held->entry)) {
            m_settledTaken.push_back(held->entry.get());
            nextEntry();
            return;
        }
        // Whatever else it is, it takes the whole way in the tree, and so do all the others.
        putBackHeldSettled();
    }
    m_entryNode = entryNodeFor(name);
    if (!m_entryNode) {
        nextEntry();
        return;
    }
    const bool sameUpstream = isSyncedAsBefore(*m_entryNode);
    if (const NodeHash *local = sameUpstream && callback_unchangedInThisSync
            ? callback_unchangedInThisSync(*m_entryNode)
            : nullptr) {
        LOG_DEBUG(lcSyncTree, " - {} unchanged since an earlier batch", m_entryNode->path());
        takePrevious(*m_entryNode, *local);
        nextEntry();
        return;
    }
    const entry::Id id(name);
    if (m_entryNode->hash(Location::Server).isEmpty() && !localtree::isUuidText(name)) {
        LOG_WARNING(lcSyncTree, "Unable to convert entry id to uuid {:?} - skip locking",
                    id.toString());
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    bool locked = false;
    if (!sameUpstream && callback_locksFull && callback_locksFull()) {
        // The lock is refused (and the refusal noted for another batch) before the document's
        // folder is listed: late in a large library that listing is most of a batch's time.
        const localtree::SectionTimer timer(lockingTime);
        locked = callback_lock(id);
        if (!locked) {
            m_entryNode->mark(Marker::Rollback);
            return;
        }
    }
    // A document that may be taken as it is, unlocked, is read from the listings.
    const bool checkUnlocked = !locked && sameUpstream && callback_mayCheckUnlocked;
    const Listing folder = checkUnlocked ? listDocumentFolder(id) : Listing();
    if (checkUnlocked ? listsStaleResources(folder)
                      : hasStaleResources(m_config.basePath + id.toString())) {
        if (callback_report)
            callback_report(SyncReport::Msg {
                SyncReport::InfoType::StaleResourceMarker, entry::file::Path(id.toByteArray()),
                QStringLiteral("Document has stale resources and will be rolled back"),
                QDateTime::currentMSecsSinceEpoch()});
        LOG_INFO(lcSynchronizer, "uuid {} has stale resources - skip locking", id);
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    if (checkUnlocked && callback_mayCheckUnlocked(*m_entryNode)
        && takeUnchanged(*m_entryNode, folder)) {
        LOG_DEBUG(lcSyncTree, " - {} unchanged since its last sync", id);
        if (callback_takenUnchanged)
            callback_takenUnchanged(*m_entryNode);
        nextEntry();
        return;
    }
    if (!locked) {
        const localtree::SectionTimer timer(lockingTime);
        locked = callback_lock(id);
    }
    if (!locked) {
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    takeEntryFiles(id);
}

// The files of a document the walk holds the lock of, as its folders hold them now: each a
// child of its node; a tombstone marker of a resource the cloud does not hold goes.
void LocalTreeBuilder::takeEntryFiles(const entry::Id &id)
{
    pestd::expected<entry::file::Paths, std::string> files = entry::file::Paths();
    {
        const localtree::SectionTimer timer(fsIterationTime);
        files = findFilesInEntry(m_config.basePath, id);
    }
    if (!files) {
        LOG_CRITICAL(lcSyncTree, "{}", files.unwrap_error_as());
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    if (files.unwrap_as().empty()) {
        LOG_WARNING(lcSynchronizer, "No files, releasing entry: {} tombstone:{} prev:{} server:{}",
                    m_entryNode->path(),
                    FileSystem::instance().exists(m_config.basePath + id.toString()
                                                  + QStringLiteral(".tombstone")),
                    hasUsablePreviousHash(*m_entryNode),
                    !m_entryNode->hash(Location::Server).isEmpty());
        callback_release(id, entry::file::Path(m_entryNode->path()),
                         QStringLiteral("no files in entry"));
        return;
    }
    for (const entry::file::Path &path : files.unwrap_as()) {
        if (!path.data().endsWith(".tombstone")) {
            m_foundFiles.insert(path.data());
            m_entryNode->getOrCreateChild(path.toByteArrayView());
            continue;
        }
        const Node *resource = m_entryNode->findChild(QByteArrayView(path.data()).chopped(10));
        if (!resource || resource->hash(Location::Server).isEmpty()) {
            LOG_DEBUG(lcSynchronizer, "Delete tombstone marker {}", path);
            (void)FileSystem::instance().remove(m_config.basePath + path.toString());
        }
    }
}

void LocalTreeBuilder::processCurrentChild()
{
    PESTD_ASSERT(m_entryNode, "m_entryNode");
    PESTD_ASSERT(m_child, "m_child");
    const entry::Id id = m_entryNode->id();
    const entry::file::Path childPath(m_child->path());
    const QString absolute = m_config.basePath + childPath.toString();
    FileSystem &fileSystem = FileSystem::instance();
    const FileSystem::Stamp info = fileSystem.stamp(absolute);
    if (!info.exists) {
        if (m_foundFiles.contains(m_child->path())) {
            LOG_WARNING(lcSyncTree, "Expected file {} is missing, releasing entry", childPath);
            callback_release(id, childPath, QStringLiteral("file missing during processing"));
        } else {
            LOG_DEBUG(lcSyncTree, "skipping child {}, not present", childPath);
        }
        return;
    }
    if (fileSystem.exists(absolute + QStringLiteral(".remote"))) {
        LOG_WARNING(lcSyncTree, " - found unresolved conflict for {}, stopping processing",
                    m_entryNode->path());
        PESTD_ASSERT(callback_unresolved_conflict, "callback_unresolved_conflict");
        callback_unresolved_conflict(id, childPath + u".remote");
        return;
    }
    const qint64 modified = info.modified;
    bool needHash = true;
    if (m_entryNode->isMarked(Marker::ForceSchemaUpload)) {
        LOG_INFO(lcSyncTree, "Entry {} is marked ForceSchemaUpload, file {} will be rehashed", id,
                 childPath);
    } else if (hasUsablePreviousHash(*m_child)) {
        LOG_DEBUG(
            lcSyncTree,
            "reuse hash comparison for {}: previous sync {}, file modified: {}, node modified: {}",
            childPath, m_config.previousSyncTime, modified,
            m_child->hash(Location::Previous).stamp());
        if (canReuseHash(*m_child, modified, info.size)) {
            m_child->hash(Location::Local) = m_child->hash(Location::Previous);
            LOG_DEBUG(lcSyncTree, " - skipping hash computing of {}", childPath);
            needHash = false;
        }
    }
    if (needHash
        || (m_entryNode->isMarked(Marker::Inactive)
            && m_config.protocolFlag != ProtocolFlag::Limited)) {
        (void)m_hasher.startHash(absolute);
        hashChunk();
    }
}

void LocalTreeBuilder::hashChunk()
{
    PESTD_ASSERT(m_child, "m_child");
    const localtree::SectionTimer timer(fileHashingTime);
    if (m_hasher.isHashing())
        m_hasher.hashChunk();
    if (m_hasher.isHashing())
        return;
    const entry::file::Path childPath(m_child->path());
    if (m_hasher.hasResult()) {
        m_child->hash(Location::Local) = m_hasher.result();
        LOG_DEBUG(lcSyncTree, " - hashed {} to {} at {}", childPath,
                  m_child->hash(Location::Local).toHex(), m_child->hash(Location::Local).stamp());
        return;
    }
    LOG_CRITICAL(lcSyncTree, "unable to hash {} for {}! rolling back entry", childPath,
                 m_entryNode->path());
    callback_release(m_entryNode->id(), childPath, QStringLiteral("hashing failed"));
}

void LocalTreeBuilder::finishEntry()
{
    PESTD_ASSERT(m_entryNode, "m_entryNode");
    m_hasher.reset();
    EntryNode *entry = m_entryNode;
    if (!entry->isMarked(Marker::Rollback)) {
        {
            const localtree::SectionTimer timer(dirHashingTime);
            entry->hash(Location::Local) = computeParentHash(
                *entry, Location::Local, m_config.syncMode, m_config.schemaVersion);
        }
        callback_finalizeLockedEntry(*entry);
    }
    nextEntry();
}

void LocalTreeBuilder::nextEntry()
{
    m_currentChildIndex = 0;
    m_entryNode = nullptr;
    m_child = nullptr;
    ++m_currentEntryIndex;
    m_foundFiles.clear();
    if (isDone()) {
        // A held settled document the library did not list is one the walk left as the
        // server build left it.
        SettledEntries &settled = m_config.root.settled();
        if (!settled.empty()) {
            if (m_settledTaken.size() == settled.size())
                settled.setPhase(SettledEntries::Phase::LocalBuilt);
            else
                putBackHeldSettled();
        }
        const localtree::SectionTimer timer(dirHashingTime);
        m_config.root.hash(Location::Local) = computeParentHash(
            m_config.root, Location::Local, m_config.syncMode, m_config.schemaVersion);
    }
}

} // namespace qzsync
