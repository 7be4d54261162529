#include "state-action/build-server-tree-action.h"

#include "hash-helper.h"
#include "job/download-schema-job.h"
#include "node-tree-dump.h"
#include "optional-format.h"
#include "resolve-tree-helper.h"
#include "run-content.h"
#include "schema-helpers.h"
#include "sync-log.h"
#include "sync_core/hash.h"
#include "walk-ahead.h"

#include "pestd/assert.h"

#include <algorithm>

namespace qzsync {

namespace {

bool versionAtLeast3(const NodeHash &hash)
{
    return hash.version() && *hash.version() >= SchemaVersion::hashOfHashesV3;
}

template<typename Apply>
void forWholeTree(RootNode &root, Apply apply)
{
    apply(static_cast<Node &>(root));
    for (const auto &entry : root.entries()) {
        apply(static_cast<Node &>(*entry));
        for (const auto &child : entry->children())
            apply(*child);
    }
}

template<typename Apply>
void forEntryAndFiles(EntryNode &entry, Apply apply)
{
    apply(static_cast<Node &>(entry));
    for (const auto &child : entry.children())
        apply(*child);
}

void adoptPreviousAsServer(Node &node)
{
    node.hash(Location::Server) = node.hash(Location::Previous);
}

void resetForUpload(Node &node)
{
    node.hash(Location::Previous) = NodeHash();
    node.hash(Location::Server) = node.hash(Location::Previous);
}

void clearPreviousAndServer(Node &node)
{
    node.hash(Location::Server).clear();
    node.hash(Location::Previous).clear();
}

// What the schema just read gave the node's Server side: the children that carry a Server
// hash are the schema's, since a batch's tree starts with none.
template<typename Children>
RunContent::ServerSide serverSideOf(const Node &node, const Children &children)
{
    RunContent::ServerSide side {node.hash(Location::Server), node.hints(), {}};
    side.children.reserve(children.size());
    for (const auto &child : children) {
        if (child->hash(Location::Server).isEmpty())
            continue;
        RunContent::ServerSide::Child kept {child->path(), child->hash(Location::Server),
                                            child->hints(), std::nullopt};
        if constexpr (std::is_same_v<std::decay_t<decltype(*child)>, EntryNode>)
            kept.schemaChildCount = child->schemaChildCount();
        side.children.push_back(std::move(kept));
    }
    return side;
}

void applyServerSide(EntryNode &entry, const RunContent::ServerSide &side,
                     EntryNode::Children *spares)
{
    EntryNode::Children &children = entry.children();
    if (children.empty()) {
        // In the order of the nodes already, and each once: appended, not looked up, and
        // named by the bytes the side holds instead of a copy of them.
        Q_ASSERT(std::adjacent_find(side.children.begin(), side.children.end(),
                                    [](const auto &a, const auto &b) {
                                        return QByteArrayView(a.path).compare(b.path) >= 0;
                                    })
                 == side.children.end());
        children.reserve(side.children.size());
        auto spare = spares ? spares->begin() : EntryNode::Children::iterator();
        for (const RunContent::ServerSide::Child &kept : side.children) {
            const QByteArrayView path(kept.path);
            while (spares && spare != spares->end()
                   && QByteArrayView((*spare)->path()).compare(path) < 0)
                ++spare;
            if (spares && spare != spares->end() && QByteArrayView((*spare)->path()) == path) {
                children.push_back(std::move(*spare++));
                children.back()->resetToNew();
            } else {
                children.push_back(std::make_unique<Node>(kept.path));
            }
            Node &child = *children.back();
            child.hash(Location::Server) = kept.hash;
            child.setHints(kept.hints);
        }
    } else {
        for (const RunContent::ServerSide::Child &kept : side.children) {
            Node &child = entry.getOrCreateChild(kept.path);
            child.hash(Location::Server) = kept.hash;
            child.setHints(kept.hints);
        }
    }
    entry.hash(Location::Server) = side.hash;
    entry.setHints(side.hints);
    entry.clearSchemaChildCount();
}

// The place of the path among the side's children, which are in path order; their count for
// none.
std::size_t findSideChild(const RunContent::ServerSide &side, QByteArrayView path)
{
    const auto child
        = std::partition_point(side.children.begin(), side.children.end(), [path](const auto &c) {
              return QByteArrayView(c.path).compare(path) < 0;
          });
    if (child == side.children.end() || QByteArrayView(child->path) != path)
        return side.children.size();
    return std::size_t(child - side.children.begin());
}

// A slot as a new node has it: Local in the current scheme, the others in none.
bool untouchedSlot(const NodeHash &hash, std::optional<SchemaVersion> version)
{
    return hash.bytes().isNull() && hash.size() == 0 && hash.stamp() == 0
        && hash.version() == version;
}

bool untouchedBeyondServer(const Node &node)
{
    return untouchedSlot(node.hash(Location::Final), std::nullopt)
        && untouchedSlot(node.hash(Location::Previous), std::nullopt)
        && untouchedSlot(node.hash(Location::Local), SchemaVersion::hashOfHashesV3)
        && !node.isStored() && !node.isDirty();
}

} // namespace

// A document still to come as the batch that left it had built it: its Server side from the
// side of the hash the cloud lists for it now, nothing else set but what the check's deferral
// sets (its rollback, undone by the save). Its own side would give it what it holds already:
// it is taken as it is instead of being reset and filled again, in every batch of a download
// for every document still to come.
bool BuildServerTreeAction::builtAsBefore(const EntryNode &entry, const NodeHash &listed)
{
    if (entry.markers() != (Marker::Rollback | Marker::Rehash) || !untouchedBeyondServer(entry)
        || entry.schemaChildCount() || entry.serverGeneration() != 0
        || entry.syncedGeneration() != 0 || entry.hash(Location::Server) != listed)
        return false;
    return std::all_of(entry.children().begin(), entry.children().end(), [](const auto &child) {
        return child->markers() == 0 && untouchedBeyondServer(*child)
            && !child->hash(Location::Server).isEmpty();
    });
}

// One pass over both sorted lists: inserting each of the library's documents at its place
// would move the ones after it, for every document of the root in every batch. A document the
// root lists that the tree lacks takes the spare node of the same path, if there is one (the
// documents still to come, left out of the tree that the previous batch saved): as it is when
// it was built from the side it would be given again (noted in builtAgain, in the order of the
// entries), otherwise reset as new, its file nodes waiting in m_spareChildren for its own side.
//
// Where the batch may hold documents still to come out of its tree (`hold`), such a document
// built as before waits instead (RootNode::waiting), and so do the ones that waited in the
// batch before when the side is the one they were built from: they are passed by without a
// look at their nodes.
void BuildServerTreeAction::applyRootSide(RootNode &root, const RunContent::ServerSide &side,
                                          RootNode::Entries spares, WaitingEntries before,
                                          bool sidesStillKept)
{
    const bool beside = sidesStillKept && holdsEntriesBeside(side.hash);
    const bool hold = beside && WaitingEntries::enabled();
    const bool carry = hold && !before.empty() && before.phase() == WaitingEntries::Phase::Saved
        && before.side() == side.hash;
    // The settled documents stay held while the side is the one they settled under: the side
    // gives each the hash it had, which it takes as before.
    SettledEntries &settled = root.settled();
    const bool holdSettled = beside && SettledEntries::enabled();
    if (!holdSettled || settled.phase() != SettledEntries::Phase::Taken
        || !(settled.side() == side.hash))
        root.restoreSettled();
    settled.setMayGrow(holdSettled);
    std::vector<SettledEntries::Item> &held = settled.items();
    std::size_t nextHeld = 0;
    bool strays = false;
    if (!carry && !before.empty())
        spares = withWaitingAsSpares(std::move(spares), before.takeAll());
    WaitingEntries &waiting = root.waiting();
    waiting = carry ? std::move(before) : WaitingEntries();
    std::vector<WaitingEntries::Item> carried = waiting.rebuild();
    auto nextCarried = carried.begin();

    RootNode::Entries &entries = root.entriesBesideSettled();
    RootNode::Entries merged;
    merged.reserve(entries.size() + side.children.size());
    auto next = entries.begin();
    auto spare = spares.begin();
    // The spare node of the path, taken; null for none.
    const auto spareOf = [&](QByteArrayView path) -> std::unique_ptr<EntryNode> {
        while (spare != spares.end() && QByteArrayView((*spare)->path()).compare(path) < 0)
            ++spare;
        if (spare == spares.end() || QByteArrayView((*spare)->path()) != path)
            return nullptr;
        fetchAhead(spares, std::size_t(spare - spares.begin()));
        return std::move(*spare++);
    };
    for (std::size_t at = 0; at < side.children.size(); ++at) {
        const RunContent::ServerSide::Child &kept = side.children[at];
        const QByteArrayView path(kept.path);
        for (; nextHeld < held.size()
             && QByteArrayView(held[nextHeld].entry->path()).compare(path) < 0;
             ++nextHeld)
            strays = true;
        if (nextHeld < held.size() && QByteArrayView(held[nextHeld].entry->path()) == path) {
            SettledEntries::Item &item = held[nextHeld++];
            item.hints = kept.hints;
            item.schemaChildCount = kept.schemaChildCount;
            continue;
        }
        while (next != entries.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        const bool inTree = next != entries.end() && QByteArrayView((*next)->path()) == path;
        // One that waited before and that the tree holds now (it cannot, but for a tree read
        // again) goes: the tree's node serves.
        while (nextCarried != carried.end() && nextCarried->sideIndex < at)
            (void)waiting.take((nextCarried++)->entry.get());
        if (nextCarried != carried.end() && nextCarried->sideIndex == at) {
            if (!inTree) {
                waiting.carry(std::move(*nextCarried++));
                continue;
            }
            (void)waiting.take((nextCarried++)->entry.get());
        }
        if (inTree) {
            merged.push_back(std::move(*next++));
        } else if (std::unique_ptr<EntryNode> entry = spareOf(path); !entry) {
            merged.push_back(std::make_unique<EntryNode>(entry::Id(path)));
        } else if (sidesStillKept && builtAsBefore(*entry, kept.hash)) {
            entry->clearMarkers();
            if (hold) {
                if (const std::optional<qint64> bytes = newDownloadBytes(*entry)) {
                    waiting.append({std::move(entry), *bytes, std::uint32_t(at)});
                    continue;
                }
            }
            m_builtAgain.push_back(entry.get());
            merged.push_back(std::move(entry));
            continue;
        } else {
            if (EntryNode::Children children = entry->resetToNew(); !children.empty())
                m_spareChildren.emplace(entry.get(), std::move(children));
            merged.push_back(std::move(entry));
        }
        EntryNode &entry = *merged.back();
        entry.hash(Location::Server) = kept.hash;
        entry.setHints(kept.hints);
        if (kept.schemaChildCount)
            entry.setSchemaChildCount(*kept.schemaChildCount);
    }
    while (nextCarried != carried.end())
        (void)waiting.take((nextCarried++)->entry.get());
    std::move(next, entries.end(), std::back_inserter(merged));
    entries = std::move(merged);
    // One the side does not list cannot have settled under it; should one be held all the
    // same, it goes back into the tree as the whole way holds it there: with no Server hash.
    if (strays || nextHeld < held.size()) {
        std::vector<SettledEntries::Item> items = settled.takeAll();
        for (SettledEntries::Item &item : items) {
            const std::size_t listed = findSideChild(side, item.entry->path());
            if (listed == side.children.size())
                root.insertEntry(std::move(item.entry));
            else
                held.push_back(std::move(item));
        }
    }
    if (!held.empty())
        settled.setPhase(SettledEntries::Phase::ServerBuilt);
    root.hash(Location::Server) = side.hash;
    root.setHints(side.hints);
    waiting.setSide(side.hash);
    waiting.setPhase(WaitingEntries::Phase::Built);
    waiting.sortForCheck();
}

// Documents still to come may wait out of the tree, and settled ones be held beside it: not
// where every document of the library must be walked (a minimal sync asks each whether it
// changed; a logout, an archive or the dump of the tree reads every one), and only in the
// hash-of-hashes scheme: under a root below it the tree is built anew, and a hash of the
// schema is made of the tree's text.
bool BuildServerTreeAction::holdsEntriesBeside(const NodeHash &rootSide) const
{
    const ExecuteRequest &request = m_context->request();
    return !m_minimalSync && rootSide.version() == SchemaVersion::hashOfHashesV3
        && m_context->settings().schemaVersion == SchemaVersion::hashOfHashesV3 && !request.isLogout
        && request.toArchive.empty() && !nodeTreeDumped();
}

// The documents that waited, as spare nodes: as the batch that left them would have left
// them out of its tree, in path order among the others.
RootNode::Entries
BuildServerTreeAction::withWaitingAsSpares(RootNode::Entries spares,
                                           std::vector<WaitingEntries::Item> items)
{
    RootNode::Entries merged;
    merged.reserve(spares.size() + items.size());
    auto next = spares.begin();
    for (WaitingEntries::Item &item : items) {
        item.entry->setMarkers(Marker::Rollback | Marker::Rehash);
        const QByteArrayView path(item.entry->path());
        while (next != spares.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(item.entry));
    }
    std::move(next, spares.end(), std::back_inserter(merged));
    return merged;
}

bool forceUploadRequested()
{
    static const bool force = qEnvironmentVariableIsSet("SYNC_FORCE_UPLOAD");
    return force;
}

const QByteArray &BuildServerTreeAction::emptyContentHash()
{
    static const QByteArray empty = hashData(QByteArrayView()).toByteArray();
    return empty;
}

BuildServerTreeAction::BuildServerTreeAction(const StateActionArgs &args, NetworkPair network,
                                             JobContext jobContext, bool minimalSync)
    : NetworkAction(args, network, std::move(jobContext)), m_minimalSync(minimalSync)
{ }

void BuildServerTreeAction::report(SyncReport::Type type, const QByteArray &path,
                                   const QString &detail)
{
    logReport({type, entry::file::Path(path), detail, nowMs()});
}

void BuildServerTreeAction::activityDebug()
{
    LOG_INFO(lcSynchronizer, "{} pending schema reqs={}",
             "sync activity:", m_pendingSchemas.size());
}

void BuildServerTreeAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(2);
    StateTree &tree = m_context->tree();
    const bool noServer = tree.root.hash(Location::Server).isEmpty();
    if (!forceUploadRequested() && !noServer) {
        buildRoot();
        return;
    }
    if (m_minimalSync) {
        // What changed is told by the cloud's tree against the previous one: with no tree
        // to compare, the documents this batch passes by would be left out of the root it
        // publishes, and the cloud would hold a library without them.
        LOG_INFO(lcSynchronizer, " - no server tree to compare, syncing the whole library");
        m_context->coverWholeLibrary();
        m_minimalSync = false;
    }
    forWholeTree(tree.root, resetForUpload);
    tree.metadata.generation = 0;
    if (noServer)
        LOG_WARNING(lcSynchronizer, " - no server, uploading local");
    else
        LOG_DEBUG(lcSynchronizer, " - forcing local upload");
    finishAndContinue();
}

void BuildServerTreeAction::buildRoot()
{
    RootNode &root = m_context->tree().root;
    const Markers forced = Marker::ForceSync | Marker::ForceSchemaUpload;
    // A settled document held beside the tree has no marks.
    const RootNode::Entries &entries = root.entriesBesideSettled();
    const bool anyForced = std::any_of(entries.begin(), entries.end(),
                                       [forced](const auto &e) { return e->isMarkedAny(forced); });
    if (!anyForced && root.hash(Location::Server) == root.hash(Location::Previous)
        && versionAtLeast3(root.hash(Location::Previous))) {
        // The cloud holds the tree this device saved last, as after each batch of an upload:
        // every document takes its Previous hash as the cloud's, the settled ones held beside
        // the tree too, which their phase says (the scheme they are held in gives a document
        // of the root no hints and no count of files, as the file's form has none). The
        // cloud's hash carries no version of its own: the saved one's is the scheme.
        SettledEntries &settled = root.settled();
        const bool holdSettled
            = holdsEntriesBeside(root.hash(Location::Previous)) && SettledEntries::enabled();
        if (!holdSettled || settled.phase() != SettledEntries::Phase::Taken)
            root.restoreSettled();
        settled.setMayGrow(holdSettled);
        adoptPreviousAsServer(root);
        for (const auto &entry : root.entriesBesideSettled())
            forEntryAndFiles(*entry, adoptPreviousAsServer);
        if (!settled.empty())
            settled.setPhase(SettledEntries::Phase::ServerBuilt);
        buildFinished();
        return;
    }
    m_pendingSchemas.insert(RootNode::id().data());
    setupJob(root, true);
}

void BuildServerTreeAction::setupJob(Node &node, bool isRoot)
{
    const entry::Id id = isRoot ? RootNode::id() : entry::Id(QByteArrayView(node.path()));
    if (node.hash(Location::Server).bytes() == emptyContentHash()) {
        LOG_WARNING(lcSynchronizer, "Skipping empty schema request for schema:{}", id);
        QMetaObject::invokeMethod(
            this,
            [this, &node, isRoot] {
                onServerSchemaDownloaded(node, isRoot, pestd::expected<void, SchemaError>());
            },
            Qt::QueuedConnection);
        return;
    }
    const QByteArray name = node.hash(Location::Server).toHex();
    if (const std::shared_ptr<RunContent> content = m_context->runContent()) {
        if (std::shared_ptr<const RunContent::ServerSide> side
            = isRoot ? content->sharedServerSide(name) : nullptr) {
            QMetaObject::invokeMethod(
                this,
                [this, &node, side = std::move(side),
                 stillKept = content->sidesAppliedStillKept()] {
                    applyRootSide(static_cast<RootNode &>(node), *side,
                                  m_context->takeSpareEntries(), m_context->takeWaitingEntries(),
                                  stillKept);
                    onServerSchemaDownloaded(node, true, {});
                },
                Qt::QueuedConnection);
            return;
        }
        if (std::optional<QByteArray> text = content->schema(name)) {
            LOG_DEBUG(lcSynchronizer, "Schema {} of {} was read earlier in this sync", name, id);
            if (!isRoot) {
                // At once: every document of the library the batches of a sync pass by comes
                // here again in each of them, and an event each would be most of the step.
                // The root's schema is still pending, so this does not end the step.
                onSchemaText(node, false, *text);
                return;
            }
            QMetaObject::invokeMethod(
                this,
                [this, &node, isRoot, text = std::move(*text)] {
                    onSchemaText(node, isRoot, text);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    auto job = m_networkWorker.makeJob<DownloadSchemaJob>(jobContext(), name, id);
    connect(job.get(), &DownloadSchemaJob::downloaded, this,
            [this, &node, isRoot](const QByteArray &text) { onSchemaText(node, isRoot, text); });
    connect(job.get(), &NetworkJob::jobFailed, this,
            [this, &node, isRoot](const NetworkJob::Failure &failure) {
                if (isRoot)
                    onRootSchemaFailed(failure);
                else
                    onEntrySchemaFailed(static_cast<EntryNode &>(node), failure);
            });
    connect(
        job.get(), &NetworkJob::blobFailedIntegrityCheck, this,
        [this](NetworkJob::ErrorCode code, const entry::file::Path &path, const QString &message) {
            report(SyncReport::ErrorType::DownloadVerificationFailure, path.data(),
                   QString::fromStdString(fmt::format("error:{:s} msg:{}", code, message)));
        });
    m_networkWorker.enqueue(job);
}

bool BuildServerTreeAction::takeSideReadEarlier(EntryNode &entry)
{
    const std::shared_ptr<RunContent> content = m_context->runContent();
    const NodeHash &server = entry.hash(Location::Server);
    if (!content || server.bytes() == emptyContentHash())
        return false;
    const RunContent::ServerSide *side = content->serverSide(server.toHex());
    if (!side)
        return false;
    // At once, as a text read earlier is: it was checked against its name when it was read.
    // Nothing waits for it, and the root's schema is still pending: the step goes on.
    Q_ASSERT(m_pendingSchemas.contains(RootNode::id().data()));
    const auto spare = m_spareChildren.find(&entry);
    applyServerSide(entry, *side, spare != m_spareChildren.end() ? &spare->second : nullptr);
    if (spare != m_spareChildren.end())
        m_spareChildren.erase(spare);
    m_checkedEarlier.push_back(&entry);
    LOG_DEBUG(lcSynchronizer, " - finished server schema for {}", entry.path());
    return true;
}

void BuildServerTreeAction::onSchemaText(Node &node, bool isRoot, const QByteArray &text)
{
    const QByteArray name = node.hash(Location::Server).toHex();
    pestd::expected<void, SchemaError> result;
    if (isRoot) {
        RootNode &root = static_cast<RootNode &>(node);
        result = root.buildServerChildrenFromSchema(text);
        // The root's own version decides at the end whether the whole tree is uploaded anew;
        // a schema that was read always gives it one.
        if (result && !root.hash(Location::Server).version()) {
            if (const auto version = versionFromSchema(text))
                root.hash(Location::Server)
                    .setVersion(static_cast<SchemaVersion>(version.unwrap_as()));
        }
    } else {
        result = static_cast<EntryNode &>(node).buildServerChildrenFromSchema(text);
    }
    // Only a text that read well serves a later batch; one whose hash turns out wrong is
    // forgotten again when the step ends.
    if (const std::shared_ptr<RunContent> content = m_context->runContent(); content && result) {
        // The root's side serves as it is read; a document's once its hash is checked, when
        // the step ends.
        if (isRoot)
            content->keepServerSide(name,
                                    serverSideOf(node, static_cast<RootNode &>(node).entries()));
        else
            content->keepSchema(name, text);
    }
    if (!isRoot && result)
        m_readNow.insert(&node);
    onServerSchemaDownloaded(node, isRoot, result);
}

void BuildServerTreeAction::onServerSchemaDownloaded(
    Node &node, bool isRoot, const pestd::expected<void, SchemaError> &result)
{
    RootNode &root = m_context->tree().root;
    if (result) {
        LOG_DEBUG(lcSynchronizer, " - finished server schema for {}", node.path());
        if (isRoot) {
            // Settled documents stay held only where the root's side was applied as a whole.
            if (root.settled().phase() == SettledEntries::Phase::Taken)
                root.restoreSettled();
            // The entries built as before come in the same order: each is passed by. So are
            // the settled ones held beside the tree: each would take its Previous hashes as the
            // cloud's.
            auto builtAgain = m_builtAgain.begin();
            const RootNode::Entries &entries = root.entriesBesideSettled();
            for (std::size_t at = 0; at < entries.size(); ++at) {
                // A settled document takes its Previous hashes as the cloud's: its nodes ahead.
                fetchAhead(entries, at);
                const auto &entry = entries[at];
                if (builtAgain != m_builtAgain.end() && *builtAgain == entry.get()) {
                    ++builtAgain;
                    continue;
                }
                if (!entry->hash(Location::Server).isEmpty())
                    buildEntry(*entry);
            }
        }
        schemaDone(node);
        return;
    }
    const SchemaError error = result.unwrap_error_as();
    if (error == SchemaError::NoChildren) {
        node.mark(Marker::Rehash);
        schemaDone(node);
        return;
    }
    report(SyncReport::ErrorType::SchemaError, node.path(),
           QString::fromStdString(fmt::format("{:s}", error)));
    LOG_WARNING(lcSynchronizer, "Got {:s} error in schema for {}", error, node.path());
    if (error == SchemaError::Version) {
        failSync(Status::LibraryError,
                 fmt::format("Failure in server schema version for {:?}, you might need to update.",
                             node.path().toStdString()));
    } else if (!isRoot) {
        LOG_WARNING(lcSynchronizer, "Bad server schema, ignoring {}", node.path());
        rollbackEntry(root, static_cast<EntryNode &>(node));
        schemaDone(node);
    } else {
        failSync(Status::LibraryError, "Failure in server schema for root");
    }
}

void BuildServerTreeAction::buildEntry(EntryNode &entry)
{
    const Markers forced = Marker::ForceSync | Marker::ForceSchemaUpload;
    if (entry.isMarkedAny(forced)) {
        LOG_INFO(lcSynchronizer,
                 "Entry {} is marked for force sync ({}), scheduling {} for download", entry.path(),
                 toReadable(entry.markers()), entry.hash(Location::Server).toHex());
    } else if (entry.hash(Location::Server) == entry.hash(Location::Previous)
               && versionAtLeast3(entry.hash(Location::Previous))) {
        forEntryAndFiles(entry, adoptPreviousAsServer);
        return;
    }
    if (takeSideReadEarlier(entry))
        return;
    m_pendingSchemas.insert(entry.path());
    setupJob(entry, false);
}

void BuildServerTreeAction::schemaDone(const Node &node)
{
    m_pendingSchemas.erase(node.path());
    if (m_pendingSchemas.empty())
        buildFinished();
}

void BuildServerTreeAction::onEntrySchemaFailed(EntryNode &entry,
                                                const NetworkJob::Failure &failure)
{
    LOG_DEBUG(lcSynchronizer, " - onDownloadSchemaFailed: {}", failure.toString());
    if (failure.code == NetworkJob::ErrorCode::NoSchemaError) {
        onEntrySchemaMissing(entry, failure);
        return;
    }
    onNetworkJobFailed(failure);
    schemaDone(entry);
}

void BuildServerTreeAction::onEntrySchemaMissing(EntryNode &entry,
                                                 const NetworkJob::Failure &failure)
{
    LOG_WARNING(lcSynchronizer, "Missing schema for {}", entry.path());
    const QByteArray previous = entry.hash(Location::Previous).toHex();
    const QByteArray server = entry.hash(Location::Server).toHex();
    report(SyncReport::ErrorType::SchemaMissing, entry.path(),
           QString::fromStdString(fmt::format("previous={}, server={}", previous, server)));
    if (!entry.hash(Location::Previous).isEmpty() && !entry.isMarked(Marker::IgnorePreviousHash)) {
        forEntryAndFiles(entry, clearPreviousAndServer);
        LOG_WARNING(lcSynchronizer,
                    "Schema not found for {}, reset prev && server hash to force upload",
                    entry.id());
        report(SyncReport::InfoType::SchemaReupload, entry.path(),
               QString::fromStdString(fmt::format(
                   "Forced reupload of schema (previous={}, server={})", previous, server)));
        schemaDone(entry);
        return;
    }
    LOG_WARNING(lcSynchronizer,
                "Schema not found for {}, but node does NOT exist in previous. Rollback",
                entry.path());
    onNetworkJobFailed(failure);
    schemaDone(entry);
}

void BuildServerTreeAction::onRootSchemaFailed(const NetworkJob::Failure &failure)
{
    LOG_DEBUG(lcSynchronizer, " - onRootSchemaFailed: {}", failure.toString());
    if (failure.code == NetworkJob::ErrorCode::NoSchemaError)
        LOG_WARNING(lcSynchronizer, "Root schema is empty, cannot continue");
    failSync(Status::CommunicationError,
             fmt::format("Root schema download error: {}", failure.domainError));
}

void BuildServerTreeAction::buildFinished()
{
    PESTD_ASSERT(m_pendingSchemas.empty(), "buildFinished called with {} pending schemas",
                 m_pendingSchemas.size());
    RootNode &root = m_context->tree().root;
    if (m_minimalSync) {
        for (const auto &entry : root.entries()) {
            if (!(entry->hash(Location::Server) == entry->hash(Location::Previous))
                || entry->isMarked(Marker::ForceSync))
                m_context->request().toSync.insert(entry->id());
        }
    }
    const auto unforce = [](Node &node) {
        if (node.isMarked(Marker::ForceSync))
            node.unmark(Marker::ForceSync);
    };
    unforce(root);
    if (!versionAtLeast3(root.hash(Location::Server))) {
        LOG_WARNING(lcSynchronizer,
                    " - server has old schema version ({} < current={}), forcing local upload",
                    formatOptional(root.hash(Location::Server).version()),
                    SchemaVersion::hashOfHashesV3);
        forWholeTree(root, clearPreviousAndServer);
    }
    const std::shared_ptr<RunContent> content = m_context->runContent();
    std::sort(m_checkedEarlier.begin(), m_checkedEarlier.end());
    // Whether the document's Server side holds together with its hash; a document whose side
    // does not is rolled back and asked for again.
    const auto check = [&](EntryNode &entry) {
        if (entry.isMarked(Marker::Rollback)
            || std::binary_search(m_checkedEarlier.begin(), m_checkedEarlier.end(), &entry))
            return;
        const NodeHash &server = entry.hash(Location::Server);
        if (server.isEmpty())
            return;
        const bool readNow = m_readNow.contains(&entry);
        if (content && !readNow && content->serverHashCheckedBefore(entry))
            return;
        const NodeHash computed
            = computeParentHash(entry, Location::Server, server.schemaVersion());
        if (server.bytes() == computed.bytes()) {
            if (content && readNow)
                content->keepServerSide(server.toHex(), serverSideOf(entry, entry.children()));
            if (content)
                content->noteServerHashChecked(entry);
            return;
        }
        LOG_CRITICAL(
            lcSynchronizer,
            "Downloaded invalid schema hash for {}: serverHash={}, calculated={} schema={}",
            entry.path(), server.toHex(), computed.toHex(), server.schemaVersion());
        LOG_CRITICAL(lcSynchronizer,
                     "Failing entry stats: hashes: final={} (ver={}), local={} (ver={}), prev={} "
                     "(ver={}), server={} (ver={}); children={}, size={}, markers={} ({})",
                     entry.hash(Location::Final).toHex(),
                     formatOptional(entry.hash(Location::Final).version()),
                     entry.hash(Location::Local).toHex(),
                     formatOptional(entry.hash(Location::Local).version()),
                     entry.hash(Location::Previous).toHex(),
                     formatOptional(entry.hash(Location::Previous).version()), server.toHex(),
                     formatOptional(server.version()), entry.children().size(),
                     entry.hash(Location::Local).size(), toReadable(entry.markers()),
                     toHex(entry.markers()));
        LOG_CRITICAL(lcSynchronizer, "failing entry tree:\n{}", dumpEntry(entry));
        if (content)
            content->forgetSchema(server.toHex());
        rollbackEntry(root, entry);
        entry.mark(Marker::ForceSync);
    };
    const auto downgrade = [this](const Node &node) {
        const NodeHash &previous = node.hash(Location::Previous);
        const NodeHash &server = node.hash(Location::Server);
        if (previous.isEmpty() || node.isMarked(Marker::IgnorePreviousHash) || server.isEmpty()
            || !previous.version() || !server.version() || *previous.version() <= *server.version())
            return;
        report(SyncReport::ErrorType::SchemaDowngrade, node.path(),
               QString::fromStdString(
                   fmt::format("{} => {}", previous.schemaVersion(), server.schemaVersion())));
    };
    // One walk over the library, each document in the order the steps took before: its force
    // marks dropped, its side checked, its downgrade told. The check marks and reports nothing
    // that another document's turn reads. A document built as before has no marks, no
    // Previous hash to be downgraded from, and the side it holds was checked when it was
    // built: it is passed by (should one turn up out of order, it takes the check).
    // A settled document held beside the tree has no marks, its side was checked when it
    // settled, and it has the Server hash's version as its Previous one: it is passed by too.
    if (root.settled().phase() == SettledEntries::Phase::Taken)
        root.restoreSettled();
    auto builtAgain = m_builtAgain.cbegin();
    const RootNode::Entries &entries = root.entriesBesideSettled();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        fetchAhead(entries, at);
        const auto &entry = entries[at];
        if (builtAgain != m_builtAgain.cend() && *builtAgain == entry.get()) {
            ++builtAgain;
            continue;
        }
        forEntryAndFiles(*entry, unforce);
        check(*entry);
        downgrade(*entry);
    }
    downgrade(root);
    if (content)
        content->noteSidesApplied();
    if (!isDone())
        finishAndContinue();
}

} // namespace qzsync
