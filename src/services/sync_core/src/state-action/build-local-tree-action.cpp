/*
 * Builds the local side of the sync tree in short slices on the event loop, so that a large
 * library does not block the thread. The first slice creates the builder and wires its callbacks;
 * each slice then steps it and queues the next until it is done. Through the callbacks the builder
 * asks for document locks, hands back finished entries and reuses results kept in the run content.
 * A document's lock outlives its hashing only if there is still something to sync.
 */
#include "state-action/build-local-tree-action.h"

#include "node-tree-dump.h"
#include "run-content.h"
#include "sync-log.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qzsync {

BuildLocalTreeAction::~BuildLocalTreeAction() = default;

LocalTreeBuilder::Config BuildLocalTreeAction::builderConfig()
{
    StateTree &tree = m_context->tree();
    const Settings settings = m_context->settings();
    LocalTreeBuilder::Config config {m_basePath, tree.root};
    config.previousSyncTime = tree.metadata.lastSyncTimestamp;
    config.treeVersion = tree.metadata.version;
    config.protocolFlag = m_context->protocolFlag();
    config.schemaVersion = settings.schemaVersion;
    config.lowResolutionFSModifiedTime = settings.lowResolutionFSModifiedTime;
    config.syncMode = SyncMode::Sync1_5;
    // The builder gets a bare pointer into the run content, which therefore has to outlive it.
    // Without run content the field keeps its default.
    if (const std::shared_ptr<RunContent> content = m_context->runContent())
        config.listing = &content->listing();
    return config;
}

LocalTreeBuilder::Config gentree::BuildLocalTreeAction::builderConfig()
{
    LocalTreeBuilder::Config config = qzsync::BuildLocalTreeAction::builderConfig();
    config.syncMode = SyncMode::GenTree;
    return config;
}

void BuildLocalTreeAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(3);
    // Comes before the first chunk, because builderConfig() copies the schema version into the
    // builder there and a later change of the setting would not reach it.
    bumpSchemaVersionOnRequest();
    buildChunkOfLocalTree();
}

void BuildLocalTreeAction::report(SyncReport::Type type, const QByteArray &path,
                                  const QString &detail)
{
    logReport({type, entry::file::Path(path), detail, nowMs()});
}

pestd::expected<std::unique_ptr<LocalTreeBuilder>, LocalTreeBuilder::Error>
BuildLocalTreeAction::createLocalTreeBuilder()
{
    // The entries are listed before any callback is set, so populateEntries() cannot rely on one.
    // If it fails, the builder is destroyed here and only the error goes back.
    auto builder = std::make_unique<LocalTreeBuilder>(builderConfig());
    if (auto listed = builder->populateEntries(); !listed)
        return pestd::make_unexpected(listed.unwrap_error_as());
    builder->callback_lock = [this](const entry::Id &id) {
        // Refused before anything else once the batch holds every lock it may, as the locker
        // would: late in a large library every document not yet synced comes here in every
        // batch, and the look for its node is a search over the whole tree.
        if (m_lockedEntries.refusesEveryDocument())
            return false;
        // A document that appeared in the library after the tree was built has no node yet,
        // and the locker looks the document up in the tree.
        m_context->tree().root.getOrCreateEntry(id);
        return m_lockedEntries.tryLockChecked(id);
    };
    builder->callback_finalizeLockedEntry
        = [this](EntryNode &entry) { builderFinishedWithLockedEntry(entry); };
    // A conflict ends the document for this run: the lock goes back and listeners are told it is
    // finished. The release callback below files a report with the reason instead.
    builder->callback_unresolved_conflict
        = [this](const entry::Id &id, const entry::file::Path &path) {
              LOG_DEBUG(lcSynchronizer, " - {} has unresolved conflict {}", id, path);
              releaseEntryLock(id);
              Q_EMIT documentFinished(id, {path}, {});
          };
    builder->callback_release
        = [this](const entry::Id &id, const entry::file::Path &path, const QString &reason) {
              report(SyncReport::ErrorType::LocalTreeBuilderProcessEntry, path.data(), reason);
              releaseEntryLock(id);
          };
    builder->callback_report = [this](SyncReport::Msg msg) { logReport(std::move(msg)); };
    // Whatever a request asks of a document is settled under its lock. Asked of every
    // document an earlier batch settled, in every batch: an id of its own only when a request
    // names documents at all.
    const auto requested = [this](const EntryNode &entry) {
        const ExecuteRequest &request = m_context->request();
        // A non-empty toSync counts for every document, whether it is named there or not, so none
        // is then checked without its lock.
        if (!request.toSync.empty())
            return true;
        if (request.toArchive.empty() && request.toUnarchive.empty())
            return false;
        const entry::Id id = entry.id();
        return request.toArchive.contains(id) || request.toUnarchive.contains(id);
    };
    // The callback is stored in the builder itself, so a plain pointer lives long enough, and the
    // unique_ptr stays free to be returned.
    LocalTreeBuilder *listing = builder.get();
    builder->callback_mayCheckUnlocked = [this, requested, listing](const EntryNode &entry) {
        // So is what a marker on disk asks, and a document that the previous sync left failed:
        // markers in the library's folder, which the builder read.
        if (requested(entry))
            return false;
        const entry::Files files(m_basePath, entry.id());
        const auto marked = [&](const QString &path) {
            // Paths under the base path are answered from the builder's listing, without touching
            // the disk. The listing is asked with the base cut off: with a base of 10 characters,
            // a path of 25 is looked up by its last 15.
            return path.startsWith(m_basePath) ? listing->wasListed(path.mid(m_basePath.size()))
                                               : FileSystem::instance().exists(path);
        };
        return !marked(files.failurePath())
            && !(files.isValid() && marked(files.cloudArchivePath()));
    };
    const std::shared_ptr<RunContent> content = m_context->runContent();
    if (content) {
        builder->callback_takenUnchanged = [content](const EntryNode &entry) {
            // Keyed by the node's own path: a later batch's look-up of the same node compares
            // bytes it holds already.
            content->noteUnchanged(entry.path(), entry.hash(Location::Previous).bytes(),
                                   entry.hash(Location::Local));
        };
        // Looks up with the same path and Previous hash that callback_takenUnchanged noted. Null
        // means there is no result to reuse, which is also the answer for a document the request
        // concerns.
        builder->callback_unchangedInThisSync
            = [content, requested](const EntryNode &entry) -> const NodeHash * {
            return requested(entry)
                ? nullptr
                : content->unchangedLocal(entry.path(), entry.hash(Location::Previous).bytes());
        };
    }
    builder->callback_locksFull = [this] { return m_lockedEntries.isFull(); };
    builder->callback_refusesEveryLock = [this] { return m_lockedEntries.refusesEveryDocument(); };
    return builder;
}

void BuildLocalTreeAction::buildChunkOfLocalTree()
{
    // Created once and kept across chunks. On failure the sync is failed and no further chunk is
    // queued, so the chain ends here.
    if (!m_builder) {
        auto created = createLocalTreeBuilder();
        if (!created) {
            const LocalTreeBuilder::Error error = created.unwrap_error_as();
            LOG_WARNING(lcSynchronizer, "LocalTreebuilder failed finding entries: {}", error);
            report(SyncReport::ErrorType::LocalTreeBuilderFindEntries, {},
                   QString::fromStdString(fmt::format("{}", error)));
            failSync(Status::DiskError,
                     QCoreApplication::translate("qzsync", "Unable to read library").toStdString());
            return;
        }
        m_builder = std::move(created).unwrap_as();
    }
    QElapsedTimer timer;
    timer.start();
    // The time is checked only between steps, so a chunk can overrun: if kChunkMs were 20, a step
    // begun at 19 ms would still run to its end.
    while (timer.elapsed() < kChunkMs && !m_builder->isDone())
        m_builder->process();
    if (m_builder->isDone()) {
        // The builder counts in nanoseconds: 2500000 is printed as 2.500ms.
        const auto ms = [](qint64 ns) { return double(ns) / 1000000.0; };
        LOG_DEBUG(lcSynchronizer,
                  " - local tree built, fs-iteration={:.3f}ms, file-hashing={:.3f}ms, "
                  "dir-hashing={:.3f}ms, locking={:.3f}ms",
                  ms(m_builder->fsIterationTime), ms(m_builder->fileHashingTime),
                  ms(m_builder->dirHashingTime), ms(m_builder->lockingTime));
        // The timings above are read first, as they go with the builder. Once it is gone,
        // onEntryLockReleased() has nothing to stop.
        m_builder.reset();
        printNodeTree(TreeState::Local, m_context->tree().root);
        finishAndContinue();
        return;
    }
    // Queued rather than called directly, so other events are handled between chunks. With this
    // object as the context, a pending call is dropped if the action is destroyed.
    QMetaObject::invokeMethod(
        this, [this] { buildChunkOfLocalTree(); }, Qt::QueuedConnection);
}

void BuildLocalTreeAction::builderFinishedWithLockedEntry(EntryNode &entry)
{
    // A node missing upstream whose Local and Server hashes match would look settled to the test
    // at the end, and its lock would be released. ForUpload prevents that, and it is set on the
    // entry too because that test looks at the entry alone, even when just one child is missing.
    const auto refresh = [&entry](Node &node) {
        if (!node.isMarked(Marker::MissingUpstream))
            return;
        if (node.hash(Location::Local) == node.hash(Location::Server)) {
            node.mark(Marker::ForUpload);
            entry.mark(Marker::ForUpload);
        } else {
            node.unmark(Marker::MissingUpstream);
        }
    };
    refresh(entry);
    for (const auto &child : entry.children())
        refresh(*child);

    handleArchiving(entry);
    // A failed check ends the handling here, so neither the renaming nor the lock decision below
    // runs for this document.
    if (auto checked = checkFileIntegrity(entry); !checked) {
        setNodeFailure(entry::file::Path(entry.path()), checked.unwrap_error_as());
        return;
    }
    renameIllegalNodeToUUID(entry);

    bool force = false;
    const entry::Id id = entry.id();
    if (entry.isMarked(Marker::Rollback)) {
        force = true;
    } else if (entry.isInactive(m_context->protocolFlag())) {
        // This case and the next leave force false, so the hash comparison below decides about the
        // lock.
        if (m_context->request().toUnarchive.contains(id)) {
            LOG_DEBUG(lcSynchronizer, "Keeping lock for inactive document {}: un-archive request",
                      id);
        } else if (entry.hash(Location::Server).isEmpty() && entry.isMarked(Marker::Archived)) {
            LOG_DEBUG(lcSynchronizer,
                      "Keeping lock for inactive document {}: archived and removed from server",
                      id);
        } else {
            // Any other inactive document is marked for rollback and gives up its lock whatever
            // its hashes say. If it comes through here again, the mark leads to the first branch.
            entry.mark(Marker::Rollback);
            force = true;
        }
    }
    // Equal Local and Server hashes without ForUpload release the lock; equal hashes with
    // ForUpload keep it, and so do differing hashes unless force is set.
    if (force
        || (entry.hash(Location::Local) == entry.hash(Location::Server)
            && !entry.isMarked(Marker::ForUpload)))
        m_lockedEntries.unlock(id);
}

void BuildLocalTreeAction::onEntryLockReleased(EntryNode &entry)
{
    if (!m_builder)
        return;
    // Without the lock the files may change while they are being read, so hashing stops. Releases
    // of other documents do not concern the one in progress.
    if (entry.id() == m_builder->currentEntryId())
        m_builder->stopHashing();
}

} // namespace qzsync
