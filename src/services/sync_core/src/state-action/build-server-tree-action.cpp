#include "state-action/build-server-tree-action.h"

#include "hash-helper.h"
#include "job/download-schema-job.h"
#include "node-tree-dump.h"
#include "optional-format.h"
#include "resolve-tree-helper.h"
#include "run-content.h"
#include "schema-helpers.h"
#include "state-action/build-server-tree-sides.h"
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

} // namespace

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
    serverside::applyServerSide(entry, *side,
                                spare != m_spareChildren.end() ? &spare->second : nullptr);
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
            content->keepServerSide(
                name, serverside::serverSideOf(node, static_cast<RootNode &>(node).entries()));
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

// Whether the document's Server side holds together with its hash; a document whose side does
// not is rolled back and asked for again.
void BuildServerTreeAction::checkServerSide(RootNode &root, EntryNode &entry, RunContent *content)
{
    if (entry.isMarked(Marker::Rollback)
        || std::binary_search(m_checkedEarlier.begin(), m_checkedEarlier.end(), &entry))
        return;
    const NodeHash &server = entry.hash(Location::Server);
    if (server.isEmpty())
        return;
    const bool readNow = m_readNow.contains(&entry);
    if (content && !readNow && content->serverHashCheckedBefore(entry))
        return;
    const NodeHash computed = computeParentHash(entry, Location::Server, server.schemaVersion());
    if (server.bytes() == computed.bytes()) {
        if (content && readNow)
            content->keepServerSide(server.toHex(),
                                    serverside::serverSideOf(entry, entry.children()));
        if (content)
            content->noteServerHashChecked(entry);
        return;
    }
    LOG_CRITICAL(lcSynchronizer,
                 "Downloaded invalid schema hash for {}: serverHash={}, calculated={} schema={}",
                 entry.path(), server.toHex(), computed.toHex(), server.schemaVersion());
    LOG_CRITICAL(
        lcSynchronizer,
        "Failing entry stats: hashes: final={} (ver={}), local={} (ver={}), prev={} "
        "(ver={}), server={} (ver={}); children={}, size={}, markers={} ({})",
        entry.hash(Location::Final).toHex(), formatOptional(entry.hash(Location::Final).version()),
        entry.hash(Location::Local).toHex(), formatOptional(entry.hash(Location::Local).version()),
        entry.hash(Location::Previous).toHex(),
        formatOptional(entry.hash(Location::Previous).version()), server.toHex(),
        formatOptional(server.version()), entry.children().size(),
        entry.hash(Location::Local).size(), toReadable(entry.markers()), toHex(entry.markers()));
    LOG_CRITICAL(lcSynchronizer, "failing entry tree:\n{}", dumpEntry(entry));
    if (content)
        content->forgetSchema(server.toHex());
    rollbackEntry(root, entry);
    entry.mark(Marker::ForceSync);
}

void BuildServerTreeAction::reportDowngrade(const Node &node)
{
    const NodeHash &previous = node.hash(Location::Previous);
    const NodeHash &server = node.hash(Location::Server);
    if (previous.isEmpty() || node.isMarked(Marker::IgnorePreviousHash) || server.isEmpty()
        || !previous.version() || !server.version() || *previous.version() <= *server.version())
        return;
    report(SyncReport::ErrorType::SchemaDowngrade, node.path(),
           QString::fromStdString(
               fmt::format("{} => {}", previous.schemaVersion(), server.schemaVersion())));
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
        checkServerSide(root, *entry, content.get());
        reportDowngrade(*entry);
    }
    reportDowngrade(root);
    if (content)
        content->noteSidesApplied();
    if (!isDone())
        finishAndContinue();
}

} // namespace qzsync
