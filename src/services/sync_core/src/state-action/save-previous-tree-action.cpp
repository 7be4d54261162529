#include "state-action/save-previous-tree-action.h"

#include "cloudarchive.h"
#include "hash-helper.h"
#include "node-tree-dump.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/common.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "walk-ahead.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-system.h"

#include <QFileInfo>

#include <optional>
#include <utility>

namespace qzsync {

namespace {

// The files of a document kept as the cloud holds them, for the merges of later conflicts.
struct KeptCopy
{
    const char *suffix;
    QString (entry::Files::*file)() const;
    QString (*synced)(QStringView, const entry::Id &);
    // Metadata that the cloud held already when the batch read its root (what a download
    // brought) was kept as soon as its document was stored.
    bool keptWhenStored;
};

constexpr KeptCopy kKeptCopies[] = {
    {".content", &entry::Files::contentPath, &entry::file::syncedContentPath, false},
    {".metadata", &entry::Files::metadataPath, &entry::file::syncedMetadataPath, true},
};

enum class CopyKept { Kept, NotTheClouds, Failed };

// Keeps the document's file as its copy when the file still is the version of the cloud's
// hash. Every copy goes to the same folder, which the caller made. May run on any thread.
CopyKept keepCopy(const QString &basePath, const entry::Id &id, const KeptCopy &copy,
                  const QByteArray &cloudHash)
{
    FileSystem &fileSystem = FileSystem::instance();
    const entry::Files files(basePath, id);
    const QByteArray bytes = fileSystem.readFile((files.*copy.file)(), FileSystem::MaxReadSize);
    if (bytes.isEmpty() || hashData(bytes).toByteArray() != cloudHash)
        return CopyKept::NotTheClouds;
    const QString synced = copy.synced(basePath, id);
    // Made again by the next sync of the document; one lost or left older by a power loss
    // leaves the merge to the copy shared before, or to the fields' own stamps.
    if (fileSystem.durableReplace(synced, bytes, {.flushContents = false, .flushFolder = false})
        != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcSynchronizer, "Unable to keep the synced copy {}", synced);
        return CopyKept::Failed;
    }
    return CopyKept::Kept;
}

} // namespace

SavePreviousTreeAction::SavePreviousTreeAction(const StateActionArgs &args,
                                               const pefm::libs::user::IUserId &userId,
                                               qint64 loadedGeneration, qint64 batchStartTime)
    : StateAction(args),
      m_userId(userId),
      m_loadedGeneration(loadedGeneration),
      m_batchStartTime(batchStartTime)
{ }

void SavePreviousTreeAction::execute()
{
    // A settled document held beside the tree is one the save leaves as it is: no tombstone,
    // no copy to keep or remove, and the file holds it as it is.
    RootNode &root = m_context->tree().root;
    if (root.settled().phase() != SettledEntries::Phase::Resolved)
        root.restoreSettled();
    finishArchiving();
    removeTombstones(m_basePath, m_context->tree().root);
    keepSyncedCopies(m_context->tree().root);
    keepSettledCopiesOnce(m_context->tree().root);
    removeSyncedCopiesOfForgotten(m_context->tree().root);
    printNodeTree(TreeState::Saved, m_context->tree().root);
    saveTree();
    finishAndContinue();
}

void SavePreviousTreeAction::finishArchiving()
{
    RootNode &root = m_context->tree().root;
    for (const auto &[id, paths] : std::exchange(m_context->archivedEntries(), {})) {
        EntryNode &entry = QZSYNC_GET_ENTRY(root, id);
        const std::optional<ArchiveError> error
            = qzsync::finishArchiving(entry::Files(m_basePath, id), entry);
        if (!error)
            LOG_INFO(lcSynchronizer, "finished archiving: {}", entry.path());
        else
            LOG_WARNING(lcSynchronizer, "failed archiving: {} with result:{}", entry.path(),
                        *error);
        m_lockedEntries.unlock(id);
        Q_EMIT archiveStateChanged(id, paths);
    }
}

void SavePreviousTreeAction::removeTombstones(const QString &basePath, RootNode &root)
{
    for (const auto &entry : root.entriesBesideSettled()) {
        if (!entry->isMarked(Marker::ForServerRemove) || !entry->hash(Location::Final).isEmpty())
            continue;
        LOG_INFO(lcSynchronizer, "Removing tombstone for {}", entry->id());
        (void)entry::file::clearMarker(basePath, entry->id().toByteArrayView(), u".tombstone");
    }
}

void SavePreviousTreeAction::keepSyncedCopies(const RootNode &root) const
{
    // Only now, once the cloud took the batch: a copy uploaded in a batch whose root the cloud
    // refused never reached the other devices, and as the common ancestor of the next conflict
    // it would make a change made here look made by them (a tag added here removed there, a
    // rename here undone there). A copy left older than the cloud's (the file changed again
    // meanwhile) only lets a change of the other device be undone. The cloud holds the final
    // hashes now, a conflict's too: a file that has one is its copy.
    struct Copy
    {
        entry::Id id;
        const KeptCopy *kept;
        QByteArray cloudHash;
    };
    std::vector<Copy> copies;
    // Once a batch over the whole library: an entry whose files did not change is left before
    // any name of it is made.
    for (const auto &entry : root.entriesBesideSettled()) {
        if (entry->isMarked(Marker::Rollback) || !entry->changedSincePrevious())
            continue;
        for (const KeptCopy &kept : kKeptCopies) {
            const Node *node = entry->findChild(QByteArray(entry->path() + kept.suffix));
            if (!node || node->hash(Location::Final).isEmpty() || !node->changedSincePrevious()
                || (kept.keptWhenStored
                    && node->hash(Location::Final).bytes() == node->hash(Location::Server).bytes()))
                continue;
            copies.push_back({entry->id(), &kept, node->hash(Location::Final).toByteArray()});
        }
    }
    if (copies.empty())
        return;
    FileSystem::instance().mkpath(
        QFileInfo(copies.front().kept->synced(m_basePath, copies.front().id)).absolutePath());
    // Side by side: a batch of new documents keeps two copies of each, and on the engine's
    // thread alone the files they make were a step of their own between two batches.
    forEachSideBySide(copies.size(), [&](std::size_t i) {
        (void)keepCopy(m_basePath, copies[i].id, *copies[i].kept, copies[i].cloudHash);
    });
}

void SavePreviousTreeAction::keepSettledCopiesOnce(const RootNode &root) const
{
    // Without them a conflict of a document that did not change since has no common ancestor,
    // and only the fields' own stamps tell its merge which device changed what. Made once, for
    // the documents as the cloud holds them after this batch; later batches keep each copy as
    // its document is exchanged. The mark goes when the folder goes, and the copies are made
    // again then.
    FileSystem &fileSystem = FileSystem::instance();
    const QString made = entry::file::syncedCopiesMadePath(m_basePath);
    if (fileSystem.exists(made))
        return;
    if (!fileSystem.mkpath(QFileInfo(made).absolutePath())) {
        LOG_WARNING(lcSynchronizer, "Unable to make the folder of {}", made);
        return;
    }
    bool complete = true;
    std::size_t kept = 0;
    const auto keep = [&](const EntryNode &entry, Location location) {
        for (const KeptCopy &copy : kKeptCopies) {
            const Node *node = entry.findChild(QByteArray(entry.path() + copy.suffix));
            if (!node || node->hash(location).isEmpty()
                || fileSystem.exists(copy.synced(m_basePath, entry.id())))
                continue;
            // A file changed since is not the cloud's: its own sync keeps the copy.
            switch (keepCopy(m_basePath, entry.id(), copy, node->hash(location).toByteArray())) {
            case CopyKept::Kept:
                ++kept;
                break;
            case CopyKept::NotTheClouds:
                break;
            case CopyKept::Failed:
                complete = false;
                break;
            }
        }
    };
    // The settled documents beside the tree hold the cloud's hash as their Previous one; those
    // in the tree that the batch did not roll back hold it as their Final one.
    for (const SettledEntries::Item &item : root.settled().items())
        keep(*item.entry, Location::Previous);
    for (const auto &entry : root.entriesBesideSettled()) {
        if (!entry->isMarked(Marker::Rollback))
            keep(*entry, Location::Final);
    }
    LOG_INFO(lcSynchronizer, "Kept {} synced copies of documents settled before", kept);
    // Tried again by the next batch when a copy could not be written.
    if (complete
        && fileSystem.durableReplace(made, QByteArray(), {}) != pefs::ReplaceResult::Replaced)
        LOG_WARNING(lcSynchronizer, "Unable to mark the synced copies as made: {}", made);
}

void SavePreviousTreeAction::removeSyncedCopiesOfForgotten(const RootNode &root) const
{
    // A document the tree forgets now is gone from the library and from the cloud, whichever
    // side removed it: its copies would only grow the folder and keep the name and tags of what
    // the person deleted. Before the tree is saved: a kill in between leaves the document in
    // the saved tree, and the next batch forgets it again. A document still present, or one
    // only left for a later batch, is rolled back here and keeps its Final hash.
    FileSystem &fileSystem = FileSystem::instance();
    for (const auto &entry : root.entriesBesideSettled()) {
        if (entry->isMarked(Marker::Rollback) || !entry->hash(Location::Final).isEmpty()
            || entry->hash(Location::Previous).isEmpty())
            continue;
        for (const QString &copy : {entry::file::syncedMetadataPath(m_basePath, entry->id()),
                                    entry::file::syncedContentPath(m_basePath, entry->id())}) {
            if (fileSystem.exists(copy) && !fileSystem.remove(copy))
                LOG_WARNING(lcSynchronizer, "Unable to remove the synced copy {}", copy);
        }
    }
}

void SavePreviousTreeAction::prepareTreeForSave(RootNode &root)
{
    const bool keepInactive = m_context->protocolFlag() == ProtocolFlag::Limited;
    // A rolled-back document changes the root's hash, which is then made in this same walk: a
    // second walk over the library would cost once more what this one costs. The documents
    // before the first rolled back are given to it when that one is found, each one after its
    // own turn; without a rollback the root keeps its hash.
    std::optional<ParentHashFeed> rootHash;
    // The documents still to come that wait beside the tree are rolled back: each would take
    // its Previous hash, which is none, and leave the root without its hash there.
    WaitingEntries &waiting = root.waiting();
    if (!waiting.empty() && waiting.phase() != WaitingEntries::Phase::Deferred)
        root.restoreWaiting();
    if (!waiting.empty()) {
        rootHash.emplace(root, Location::Final, SyncMode::Sync1_5,
                         m_context->settings().schemaVersion);
        rootHash->addEmpty();
        waiting.setPhase(WaitingEntries::Phase::Saved);
    }
    // The settled documents held beside the tree keep their Final hash, their Previous one:
    // each comes into the root's hash in its place.
    if (root.settled().phase() != SettledEntries::Phase::Resolved)
        root.restoreSettled();
    const std::vector<SettledEntries::Item> &settled = root.settled().items();
    auto nextSettled = settled.begin();
    const auto addSettledBefore = [&](const QByteArrayView *path) {
        for (; nextSettled != settled.end()
             && (!path || QByteArrayView(nextSettled->entry->path()).compare(*path) < 0);
             ++nextSettled)
            rootHash->addSlot(*nextSettled->entry, nextSettled->entry->hash(Location::Previous));
    };
    const RootNode::Entries &entries = root.entriesBesideSettled();
    for (auto at = entries.begin(); at != entries.end(); ++at) {
        // The nodes ahead, whose Final hashes a rollback's copy and the journal look at.
        fetchAhead(entries, std::size_t(at - entries.begin()));
        EntryNode &entry = **at;
        if (!keepInactive) {
            entry.unmark(Marker::Inactive);
            for (const auto &child : entry.children())
                child->unmark(Marker::Inactive);
        }
        if (entry.isMarked(Marker::Rollback)) {
            entry.hash(Location::Final) = entry.hash(Location::Previous);
            for (const auto &child : entry.children())
                child->hash(Location::Final) = child->hash(Location::Previous);
            if (!rootHash) {
                rootHash.emplace(root, Location::Final, SyncMode::Sync1_5,
                                 m_context->settings().schemaVersion);
                for (auto before = entries.begin(); before != at; ++before) {
                    const QByteArrayView path((*before)->path());
                    addSettledBefore(&path);
                    rootHash->add(**before);
                }
            }
        }
        if (rootHash) {
            const QByteArrayView path(entry.path());
            addSettledBefore(&path);
            rootHash->add(entry);
        }
        // Nothing after this turn changes the entry before the save.
        if (m_changedSinceStored && !entryStoredAsSaved(entry))
            m_changedSinceStored->push_back(&entry);
    }
    if (rootHash) {
        addSettledBefore(nullptr);
        root.hash(Location::Final) = rootHash->finish().first;
    }
}

void SavePreviousTreeAction::reportSaveFailure(const QString &detail)
{
    logReport(
        {SyncReport::ErrorType::UnableToSaveTree, entry::file::Path(".tree"), detail, nowMs()});
}

void SavePreviousTreeAction::saveTree()
{
    StateTree &tree = m_context->tree();
    const QString path = treeFilePath(m_basePath);
    const QString tmpPath = path + QStringLiteral(".tmp");
    FileSystem &fs = FileSystem::instance();
    if (tree.metadata.generation <= 0)
        return;
    if (tree.metadata.generation == m_loadedGeneration && !tree.root.changedSincePrevious()
        && !tree.root.isDirty() && fs.exists(path))
        return;
    const QString userId = QString::fromStdString(m_userId.userId());
    // The walk that prepares the tree tells what changed, as the journal's record needs: a
    // walk of its own over the library would cost once more what that one costs.
    m_changedSinceStored.reset();
    if (!userId.isEmpty() && journalBasis() != nullptr)
        m_changedSinceStored.emplace();
    prepareTreeForSave(tree.root);
    tree.metadata.lastSyncTimestamp = m_batchStartTime;
    tree.metadata.version = kTreeVersion;
    tree.metadata.userId = userId;
    if (!tree.metadata.userId.isEmpty() && appendToJournal(path))
        return;

    // The temporary file is flushed to the disk (by save) before it replaces the tree, and the
    // folder after: a crash leaves the old tree or the new one, never an empty or torn file.
    auto saved = save(tmpPath, tree);
    if (!saved) {
        const std::string &error = saved.unwrap_error_as();
        LOG_WARNING(lcSynchronizer, "Failed to save to {}, {}", tmpPath, error);
        reportSaveFailure(QString::fromStdString(error));
        // Nothing reads it, and on a full disk it holds the room the next save needs.
        (void)fs.remove(tmpPath);
        return;
    }
    const pefs::ReplaceResult placed = fs.durableMoveIn(tmpPath, path, {.flushContents = false});
    if (placed == pefs::ReplaceResult::RenameFailed) {
        reportSaveFailure(QStringLiteral("Failed to move to final location"));
        LOG_WARNING(lcSynchronizer, "Failed to move {} to {}", tmpPath, path);
        (void)fs.remove(tmpPath);
        return;
    }
    if (placed == pefs::ReplaceResult::FolderFlushFailed) {
        logReport({SyncReport::ErrorType::UnableToSyncFs, entry::file::Path(".tree"),
                   QStringLiteral("Failed to sync the folder of the tree"), nowMs()});
        LOG_WARNING(lcSynchronizer, "Failed to sync the folder of {}", path);
    }
    // The journal of the tree replaced names that one: nothing reads it any more.
    const QString journal = treeJournalPath(path);
    if (fs.exists(journal))
        (void)fs.remove(journal);
    // In place either way: the folder's flush only decides whether it outlives a power loss.
    if (placed == pefs::ReplaceResult::Replaced || placed == pefs::ReplaceResult::FolderFlushFailed)
        m_context->treeSaved(path, {saved.unwrap_as(), 0});
}

const SavedTreeFile *SavePreviousTreeAction::journalBasis() const
{
    // The last batch of a sync writes the tree whole, and so does one that did not start from
    // the tree the file holds.
    const SavedTreeFile *file = m_context->keptTreeFile();
    if (file == nullptr || !m_lockedEntries.lockLimitReached())
        return nullptr;
    // A journal grown to the tree's own size is folded into it: what a sync writes stays in
    // proportion to what it changed.
    if (file->journalSize > file->tree.size)
        return nullptr;
    return file;
}

bool SavePreviousTreeAction::appendToJournal(const QString &path)
{
    const SavedTreeFile *file = journalBasis();
    if (file == nullptr)
        return false;
    const StateTree &tree = m_context->tree();
    std::optional<std::vector<const EntryNode *>> changed;
    if (!m_changedSinceStored)
        changed = entriesChangedSinceStored(tree.root);
    else if (rootStoredForJournal(tree.root))
        changed = std::exchange(m_changedSinceStored, std::nullopt);
    if (!changed)
        return false;
    auto appended = qzsync::appendToJournal(path, file->tree, file->journalSize, tree, *changed);
    if (!appended) {
        LOG_WARNING(lcSynchronizer, "Failed to append to the tree journal: {}",
                    appended.unwrap_error_as());
        return false;
    }
    LOG_DEBUG(lcSynchronizer, " - {} changed entries appended to the tree journal",
              changed->size());
    m_context->treeSaved(path, {file->tree, appended.unwrap_as()});
    return true;
}

} // namespace qzsync
