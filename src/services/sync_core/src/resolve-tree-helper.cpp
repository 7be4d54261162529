/*
 * Decides for each document of the tree, and for each file in it, which side's state wins, by
 * weighing the Server, Local and Previous hashes against each other. The outcome is left on the
 * nodes: markers say what is to be done, and the Final hash says what the file will be afterwards.
 * Files are decided first, in the order of the children. Their markers are then combined into the
 * document's and the documents' into the root's, and corrections for the document as a whole come
 * last. For the check of downloads the same walk also yields a sorted list of candidates with
 * their sizes.
 */
#include "resolve-tree-helper.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "walk-ahead.h"

#include "entryfile/helper-functions.h"
#include "entryfile/path.h"
#include "filesystem/file-system.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace qzsync {
namespace {

// Markers outside these low seven bits stay on the node that carries them: they are masked off
// before a file's markers are added to its document's, and a document's to the root's.
constexpr Markers kPropagationMask = 127;

// The digest of no input at all. It is worked out once, at the first call, and the reference stays
// valid afterwards.
const QByteArray &emptyContentDigest()
{
    static const QByteArray digest = Hash().toByteArray();
    return digest;
}

// Not the same as isEmpty(): a slot that is empty has no hash, so the file is absent there, while
// this one has a hash and the file exists with zero bytes.
bool isEmptyContent(const NodeHash &slot)
{
    return slot.bytes() == emptyContentDigest();
}

// Local and Server agree on the bytes and the size, and nothing is asked of the node: the
// comparison can only say Either, and the Final hash is the Local one.
bool settledFile(const Node &node)
{
    const NodeHash &server = node.hash(Location::Server);
    const NodeHash &local = node.hash(Location::Local);
    // The sizes are compared as well because equal hashes can still carry different sizes; such a
    // file has to reach repairSize and must not be passed over as settled.
    return node.markers() == 0 && !server.isEmpty() && !local.isEmpty() && server == local
        && server.size() == local.size();
}

} // namespace

// A document whose every file is settled, with no marker of its own and nothing to migrate or
// undelete: what resolving it node by node would leave is its Local hashes as the Final ones
// and no marker anywhere. Every document that an earlier batch of the sync took as it was
// comes here again in each later batch, so the check reads the nodes only. A resource must
// follow its page as the full walk finds them (one without its page is removed there).
bool settledEntry(const EntryNode &entry)
{
    // The document's own two hashes need only be present, not equal: the files decide. A server
    // version that is set and differs from the local one keeps the document out, since
    // checkSchemaMigration may have to mark it for upload.
    const NodeHash &server = entry.hash(Location::Server);
    const NodeHash &local = entry.hash(Location::Local);
    if (entry.markers() != 0 || server.isEmpty() || local.isEmpty()
        || (server.version() && local.version() != server.version()))
        return false;
    const Node *page = nullptr;
    for (const auto &child : entry.children()) {
        if (!settledFile(*child))
            return false;
        // The prefix is the page's path without its last three characters: for a page "d/p.qz" it
        // is "d/p", which "d/p/x" starts with. Only the nearest page before the resource counts,
        // so the order of the children matters.
        if (child->isResource() && !(page && child->path().startsWith(page->path().chopped(3))))
            return false;
        if (child->isPage())
            page = child.get();
    }
    return true;
}

namespace {

// Any one of these on a document means that something is still to be transferred or removed for
// it, which makes it a candidate.
constexpr Markers kPending = Marker::ForUpload | Marker::ForDownload | Marker::ForLocalRemove
    | Marker::ForServerRemove | Marker::ForceSchemaUpload;

// The candidate a resolved document is for the check of downloads, if any.
std::optional<DownloadEstimate> estimateOf(EntryNode &entry)
{
    // A rollback is never a candidate, whatever else is marked on it.
    if (entry.isMarked(Marker::Rollback) || !entry.isMarkedAny(kPending))
        return std::nullopt;
    DownloadEstimate estimate {&entry, 0, 0, !entry.hash(Location::Local).isEmpty()};
    for (const auto &child : entry.children()) {
        const NodeHash &local = child->hash(Location::Local);
        const qint64 localSize = local.isEmpty() ? 0 : local.size();
        if (child->isMarked(Marker::ForDownload)) {
            // The disk needs only the growth, as the new file replaces the old one, but the cache
            // is charged the full Server size. With 500 bytes on the server and 200 locally, the
            // disk gets 300 and the cache 500. If another file of 200 bytes is removed locally,
            // the totals become 100 and 300. Either total can go below zero.
            estimate.diskBytes += child->hash(Location::Server).size() - localSize;
            estimate.cacheBytes += child->hash(Location::Server).size();
        } else if (child->isMarked(Marker::ForLocalRemove)) {
            estimate.diskBytes -= local.size();
            estimate.cacheBytes -= local.size();
        }
    }
    return estimate;
}

void sortEstimates(DownloadEstimates &estimates)
{
    // std::sort does not keep equal elements in their order, so the result is repeatable only
    // because inCheckOrder goes on to compare paths.
    std::sort(estimates.begin(), estimates.end(), inCheckOrder);
}

} // namespace

// A document that only the cloud has and that this device never had, with nothing asked of
// it: the comparison of each of its files can only say Server, so each file is a download and
// the document needs its Server size of the disk and of the cache. Such are the documents
// still to come in every batch of a download: taking them as they are leaves the resolution
// of a batch to the documents it may change. None when a file may decide otherwise (a
// resource without its page is removed).
bool inCheckOrder(const DownloadEstimate &a, const DownloadEstimate &b)
{
    // Documents that already have a local copy come before new ones. Within each group the smaller
    // need of disk goes first, then the smaller need of cache, and the path settles what is left.
    if (a.hasLocal != b.hasLocal)
        return a.hasLocal;
    if (a.diskBytes != b.diskBytes)
        return a.diskBytes < b.diskBytes;
    if (a.cacheBytes != b.cacheBytes)
        return a.cacheBytes < b.cacheBytes;
    return QByteArrayView(a.entry->path()).compare(QByteArrayView(b.entry->path())) < 0;
}

// The sum of the Server sizes, which is both the disk and the cache need because there is no local
// copy to subtract: files of 10, 20 and 30 bytes give 60. A result of 0 is a valid answer for
// files without bytes and differs from none, so callers must test the optional and not the number.
std::optional<qint64> newDownloadBytes(const EntryNode &entry)
{
    const auto onlyOnServer = [](const Node &node) {
        // The Previous hash must be empty too: a file with a usable Previous hash equal to the
        // Server one was deleted on this device, and compare would answer RemoveServer instead of
        // Server.
        return node.markers() == 0 && node.hash(Location::Previous).isEmpty()
            && node.hash(Location::Local).isEmpty() && !node.hash(Location::Server).isEmpty();
    };
    if (!onlyOnServer(entry) || entry.children().empty())
        return std::nullopt;
    qint64 bytes = 0;
    const Node *page = nullptr;
    for (const auto &child : entry.children()) {
        if (!onlyOnServer(*child))
            return std::nullopt;
        // The same rule of page before resource as in settledEntry. Here a resource that breaks it
        // sends the document to the full resolution, where adjustResourceResolution turns the file
        // into a local removal.
        if (child->isResource() && !(page && child->path().startsWith(page->path().chopped(3))))
            return std::nullopt;
        if (child->isPage())
            page = child.get();
        bytes += child->hash(Location::Server).size();
    }
    return bytes;
}

ResolveTreeHelper::ResolveTreeHelper(QString rootPath, SyncMode mode, Report report)
    : m_rootPath(std::move(rootPath)), m_mode(mode), m_report(std::move(report))
{
    // The member is tested, not the parameter, which has been moved from by now. reportMessage
    // calls it without a further check.
    PESTD_ASSERT(static_cast<bool>(m_report), "report");
}

void ResolveTreeHelper::reportMessage(SyncReport::Type type, const QByteArray &path,
                                      const QString &detail)
{
    m_report(SyncReport::Msg {type, entry::file::Path(path), detail,
                              QDateTime::currentMSecsSinceEpoch()});
}

void ResolveTreeHelper::resolveTree(RootNode &root)
{
    // Every document is resolved here, the ones that wait and the settled ones too.
    root.restoreWaiting();
    root.restoreSettled();
    // Without a list of estimates the shortcut for new downloads is off, so each document goes
    // through resolveEntry and its files get their markers and Final hashes at once.
    resolveEntries(root, nullptr);
}

// The estimates point at the entries of the root and do not own them, so the list is usable only
// as long as those entries live. Waiting documents are not restored here and do not appear in the
// list.
DownloadEstimates ResolveTreeHelper::resolveTreeForCheck(RootNode &root)
{
    DownloadEstimates estimates;
    resolveEntries(root, &estimates);
    sortEstimates(estimates);
    return estimates;
}

void ResolveTreeHelper::resolveEntries(RootNode &root, DownloadEstimates *estimates)
{
    // Starts from the root's own markers, so that what was set on it before is kept when the
    // combined set is written at the end.
    Markers markers = root.markers();
    // A settled document held beside the tree resolves as settled, which adds no marker to
    // the root's: it is passed by, once the local build took it as it took it before.
    SettledEntries &settled = root.settled();
    // Settled documents may stay beside the tree only in the phase right after the local build. In
    // any other phase they are put back first and resolved like the rest.
    if (settled.phase() != SettledEntries::Phase::LocalBuilt)
        root.restoreSettled();
    if (!settled.empty())
        settled.setPhase(SettledEntries::Phase::Resolved);
    const RootNode::Entries &entries = root.entriesBesideSettled();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // The files' paths too, for the shape of a document.
        fetchAhead(entries, at, {true});
        const auto &entry = entries[at];
        if (estimates) {
            // The candidates in the order of the entries, as the check would find them.
            if (const std::optional<qint64> bytes = newDownloadBytes(*entry)) {
                // The document is only listed here: its files get no marker and no Final hash from
                // this walk. resolveNewDownload has to be run on it before the files can be
                // treated as downloads.
                estimates->push_back({entry.get(), *bytes, *bytes, false, true});
                // What its resolution would add to the root's.
                markers |= markerBits(Marker::ForDownload);
                continue;
            }
        }
        resolveEntry(*entry);
        // The document's markers are read after resolveEntry, because its last steps can still
        // change them, for instance from a removal to a download.
        markers |= entry->markers() & kPropagationMask;
        if (estimates) {
            if (const std::optional<DownloadEstimate> estimate = estimateOf(*entry))
                estimates->push_back(*estimate);
        }
    }
    // The documents that wait are candidates of the check as they are (its own list of them),
    // each a download left unresolved.
    if (estimates && !root.waiting().empty())
        markers |= markerBits(Marker::ForDownload);
    applyCombinedMarkers(root, markers);
}

// Gives a document accepted by newDownloadBytes the state resolveEntry would have left. It checks
// nothing itself: on a document with local files it would set each Final hash to the server's
// without looking for local changes.
void resolveNewDownload(EntryNode &entry)
{
    for (const auto &child : entry.children()) {
        child->mark(Marker::ForDownload);
        child->hash(Location::Final) = child->hash(Location::Server);
    }
    applyCombinedMarkers(entry, markerBits(Marker::ForDownload));
}

void ResolveTreeHelper::resolveEntry(EntryNode &entry)
{
    // A rollback takes the server's state without comparing anything. The files get no download
    // marker here, only the Final hash, and Rehash is set on the document alone.
    if (entry.isMarked(Marker::Rollback)) {
        entry.hash(Location::Final) = entry.hash(Location::Server);
        for (const auto &child : entry.children())
            child->hash(Location::Final) = child->hash(Location::Server);
        entry.mark(Marker::Rehash);
        return;
    }
    // Gives the same result as the walk below for such a document, but without logging, markers or
    // access to the file system.
    if (settledEntry(entry)) {
        entry.hash(Location::Final) = entry.hash(Location::Local);
        for (const auto &child : entry.children())
            child->hash(Location::Final) = child->hash(Location::Local);
        return;
    }
    Markers markers = entry.markers();
    const Node *page = nullptr;
    for (const auto &child : entry.children()) {
        // A page has to be resolved before its resources, because checkImageDeletion and
        // checkServerOverride read the markers that this call leaves on the page.
        resolveNode(*child, page);
        markers |= child->markers() & kPropagationMask;
        if (child->isPage())
            page = child.get();
    }
    // This writes the document's markers as one set, so it has to come before the two steps below.
    // Run later, it would undo the upload that checkSchemaMigration asks for and the removals that
    // overrideRemoveOfEntry turns round.
    applyCombinedMarkers(entry, markers);
    if (m_mode == SyncMode::Sync1_5)
        checkSchemaMigration(entry);
    // Last, because it needs the combined markers of the document and the Final hashes of its
    // files.
    overrideRemoveOfEntry(entry);
}

// compare looks at this node alone. The relation of a resource to its page comes in only with the
// second step, and handleResolution then writes the final decision to the node.
void ResolveTreeHelper::resolveNode(Node &node, const Node *page)
{
    Resolution resolution = compare(node);
    if (node.isResource())
        resolution = adjustResourceResolution(node, page, resolution);
    handleResolution(node, resolution);
}

// A three-way comparison in which the Previous hash tells which side has changed. With Previous A,
// Server B and Local A only the server changed, so the answer is Server. With Server A and Local B
// it is Local, with B on both sides it is Either, and with B and C it is Conflict.
Resolution ResolveTreeHelper::compare(Node &node)
{
    const NodeHash &server = node.hash(Location::Server);
    const NodeHash &local = node.hash(Location::Local);
    const NodeHash &previous = node.hash(Location::Previous);
    const bool hasServer = !server.isEmpty();
    const bool hasLocal = !local.isEmpty();
    const bool usablePrevious = hasUsablePreviousHash(node);
    const QByteArray &path = node.path();
    // When exactly one side holds a file of zero bytes for one of these kinds, the side with
    // content wins, even if the Previous hash would say that the empty one is the newer. This has
    // to come before the normal comparison, which could let the empty file replace the full one.
    if (hasServer && hasLocal && isEmptyContent(server) != isEmptyContent(local)
        && (path.endsWith(".metadata") || path.endsWith(".content") || path.endsWith(".qz"))) {
        const Resolution result = isEmptyContent(local) ? Resolution::Server : Resolution::Local;
        node.setMarkers(markerBits(Marker::RecoveredEmptyHash));
        LOG_WARNING(lcSynchronizer, "ResolveTreeHelper: empty hash check returned {} for {}",
                    result, path);
        return result;
    }
    // Comes before the hashes are compared, so that the server's file is taken even when both
    // sides are equal. Without a Server hash the marker has no effect here.
    if (hasServer && node.isMarked(Marker::ForceDownload)) {
        LOG_WARNING(lcSynchronizer, "ResolveTreeHelper: Force download of {}", path);
        return Resolution::Server;
    }
    if (hasServer && hasLocal && usablePrevious) {
        if (server == local)
            return Resolution::Either;
        if (server == previous)
            return Resolution::Local;
        if (local == previous)
            return Resolution::Server;
        return Resolution::Conflict;
    }
    // Without a usable Previous hash there is no telling which side changed, so any difference is
    // a conflict.
    if (hasServer && hasLocal)
        return server == local ? Resolution::Either : Resolution::Conflict;
    // The file is gone locally. If the server still has what was there before, the deletion is
    // carried over to it; if the server's file has changed since, the change outweighs the
    // deletion and is downloaded. The next case mirrors this for a file gone from the server.
    if (hasServer && usablePrevious)
        return server == previous ? Resolution::RemoveServer : Resolution::Server;
    if (hasLocal && usablePrevious)
        return local == previous ? Resolution::RemoveLocal : Resolution::Local;
    // Nothing is also the answer when only a Previous hash is left: both sides have removed the
    // file.
    if (!hasServer)
        return hasLocal ? Resolution::Local : Resolution::Nothing;
    return Resolution::Server;
}

// Resources are treated as files that do not change once written, so a difference in content is
// reported and settled by choosing one side, never kept as a conflict. The three checks on content
// come first and return at once; only then is the resource matched with its page.
Resolution ResolveTreeHelper::adjustResourceResolution(Node &node, const Node *page,
                                                       Resolution resolution)
{
    const QByteArray &path = node.path();
    if (resolution == Resolution::Conflict) {
        LOG_CRITICAL(
            lcSynchronizer,
            "Resource {} is marked as conflict, indicating a corrupt file, re-download from server",
            path);
        reportMessage(SyncReport::ErrorType::ImmutableFileModified, path,
                      QStringLiteral("Resource modified locally and on server"));
        return Resolution::Server;
    }
    // The Server hash has to be present: a resource that only this device has is a new one, and
    // its Local resolution must stand for it to be uploaded.
    if (resolution == Resolution::Local && !node.hash(Location::Server).isEmpty()) {
        LOG_WARNING(lcSynchronizer,
                    "Resource {} has changed locally, resolution changed: Local -> Server", path);
        reportMessage(SyncReport::ErrorType::ImmutableFileModified, path,
                      QStringLiteral("Resource modified locally"));
        return Resolution::Server;
    }
    // Reached when the local file is still the one from before and the server's is different. The
    // local copy is kept, and as the resolution becomes Local it is uploaded over the server's.
    if (resolution == Resolution::Server && !node.hash(Location::Local).isEmpty()) {
        LOG_WARNING(lcSynchronizer,
                    "Resource {} has changed on server, resolution changed: Server -> Local", path);
        reportMessage(SyncReport::ErrorType::ImmutableFileModified, path,
                      QStringLiteral("Resource modified on server"));
        return Resolution::Local;
    }
    if (page && path.startsWith(page->path().chopped(3))) {
        const auto deletion = checkImageDeletion(node, *page, resolution);
        const auto override = checkServerOverride(node, *page, resolution);
        // The answer about deletion goes before the one about the page, and without either the
        // resolution stays. For a resource removed locally without a tombstone both may answer,
        // and both then say Server.
        return deletion.value_or(override.value_or(resolution));
    }
    LOG_CRITICAL(lcSynchronizer, "Resource {} does not belong to any page!", path);
    return Resolution::RemoveLocal;
}

std::optional<Resolution> ResolveTreeHelper::checkImageDeletion(Node &node, const Node &page,
                                                                Resolution resolution)
{
    // A removal is left as it is when the page is being removed from the server too, or when a
    // tombstone shows that the resource was deleted on purpose. Otherwise the missing file counts
    // as lost and is fetched again.
    if (resolution != Resolution::RemoveServer || page.isMarked(Marker::ForServerRemove)
        || entry::file::hasTombstoneMarker(m_rootPath, node.path()))
        return std::nullopt;
    LOG_WARNING(lcSynchronizer,
                "Resource {} is deleted locally, but without tombstone marker, resolution changed: "
                "RemoveServer -> Server",
                node.path());
    (void)entry::file::setStaleResourceMarker(m_rootPath, page.path());
    reportMessage(SyncReport::ErrorType::ImmutableFileDeleted, node.path(),
                  QStringLiteral("Resource deleted without tombstone"));
    return Resolution::Server;
}

std::optional<Resolution> ResolveTreeHelper::checkServerOverride(Node &node, const Node &page,
                                                                 Resolution resolution)
{
    // Both markers mean that the server's page will replace the local one, so its resources have
    // to follow the server's state as well.
    if (!page.isMarked(Marker::Conflict) && !page.isMarked(Marker::ForDownload))
        return std::nullopt;
    switch (resolution) {
    // The incoming page may still refer to this resource, so it is downloaded again instead of
    // being removed from the server.
    case Resolution::RemoveServer:
        LOG_DEBUG(lcSynchronizer,
                  "Server wins for resource {}, resolution changed: RemoveServer -> Server",
                  node.path());
        return Resolution::Server;
    // The server does not have this resource, or adjustResourceResolution would have returned
    // earlier. It belongs to the local page that is about to be replaced, so it is removed and not
    // uploaded.
    case Resolution::Local:
        LOG_DEBUG(lcSynchronizer,
                  "Server wins for resource {}, resolution changed: Local -> RemoveLocal",
                  node.path());
        return Resolution::RemoveLocal;
    case Resolution::Either:
        if (entry::file::hasDeletedMarker(m_rootPath, node.path())) {
            LOG_INFO(lcSynchronizer,
                     "Clear soft-delete marker for resource that may be used by server: {}",
                     node.path());
            (void)entry::file::clearDeletedMarker(m_rootPath, node.path());
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Only the resolutions that keep the file set its Final hash. Nothing and the two removals leave
// it alone, and overrideRemoveOfEntry later counts the files by that hash to see whether a
// document is really gone.
void ResolveTreeHelper::handleResolution(Node &node, Resolution resolution)
{
    const QByteArray &path = node.path();
    switch (resolution) {
    case Resolution::Nothing:
        LOG_DEBUG(lcSynchronizer, " - resolve: already all gone: {}", path);
        break;
    case Resolution::Local:
        LOG_DEBUG(lcSynchronizer, " - resolve: upload needed: {}", path);
        node.mark(Marker::ForUpload);
        node.hash(Location::Final) = node.hash(Location::Local);
        break;
    case Resolution::Server:
        LOG_DEBUG(lcSynchronizer, " - resolve: download needed: {}", path);
        node.mark(Marker::ForDownload);
        node.hash(Location::Final) = node.hash(Location::Server);
        break;
    case Resolution::Either:
        // Equal sides leave nothing to fetch, so a download marker on the node contradicts the
        // resolution. The hashes are logged first, so that they are on record when the assertion
        // fails.
        if (node.isMarked(Marker::ForDownload)) {
            LOG_CRITICAL(lcSynchronizer,
                         "About to assert on node: {}; resolution: Either; markers: {}, hashes: "
                         "final={}, server={}, "
                         "local={}, previous={}",
                         path, toReadable(node.markers()), node.hash(Location::Final).toHex(),
                         node.hash(Location::Server).toHex(), node.hash(Location::Local).toHex(),
                         node.hash(Location::Previous).toHex());
            PESTD_ASSERT(!node.isMarked(Marker::ForDownload),
                         "!node.isMarked(Marker::ForDownload)");
        }
        node.hash(Location::Final) = node.hash(Location::Local);
        break;
    case Resolution::RemoveLocal:
        LOG_DEBUG(lcSynchronizer, " - resolve: remove locally: {}", path);
        node.mark(Marker::ForLocalRemove);
        break;
    case Resolution::RemoveServer:
        LOG_DEBUG(lcSynchronizer, " - resolve: remove on server: {}", path);
        if (path.endsWith(".metadata")) {
            // Nine is the length of ".metadata": "d.metadata" becomes "d" and then "d.tombstone".
            // A missing tombstone only gives a warning here; whether the document is brought back
            // is decided later in undeleteEntryWithoutTombstone.
            const QString tombstone
                = entry::file::absolutePath(m_rootPath, QByteArrayView(path).chopped(9))
                + QStringLiteral(".tombstone");
            if (!FileSystem::instance().exists(tombstone))
                LOG_WARNING(lcSynchronizer, "Deleting {} without a tombstone {}", path, tombstone);
        }
        node.mark(Marker::ForServerRemove);
        break;
    // The server's version becomes the file. The Conflict marker stays beside the download so that
    // the local version can be told apart from a plain outdated one.
    case Resolution::Conflict:
        LOG_INFO(lcSynchronizer, " - resolve: conflict in file: {}", path);
        node.mark(Marker::Conflict | Marker::ForDownload);
        node.hash(Location::Final) = node.hash(Location::Server);
        break;
    }
    if (resolution == Resolution::Local || resolution == Resolution::Server
        || resolution == Resolution::Either || resolution == Resolution::Conflict)
        repairSize(node, resolution);
}

// Handles one content recorded with different sizes, such as equal hashes with 10 bytes locally
// and 12 on the server. The size of the file on disk decides, and the corrected record has to go
// up to the server.
void ResolveTreeHelper::repairSize(Node &node, Resolution resolution)
{
    NodeHash &final = node.hash(Location::Final);
    const NodeHash &local = node.hash(Location::Local);
    const NodeHash &server = node.hash(Location::Server);
    if (!(final == local && final == server)
        || (local.size() == final.size() && server.size() == final.size()))
        return;
    FileSystem &fileSystem = FileSystem::instance();
    const QString absolute = entry::file::absolutePath(m_rootPath, node.path());
    (void)fileSystem.sync(absolute);
    qint64 size = fileSystem.size(absolute);
    // A size of 0 is taken as a failed query, and the server's figure is used in its place.
    if (size == 0) {
        LOG_WARNING(lcSynchronizer,
                    "Cannot retrieve local file size for file {:?}. Using serverHash value",
                    node.path());
        size = server.size();
    }
    LOG_WARNING(lcSynchronizer,
                "File {}, final={}==local={}==server={} (resolution={}), but file size differs! "
                "size set to {}",
                node.path(), final, local, server, resolution, size);
    reportMessage(SyncReport::ErrorType::SchemaMismatchSize, node.path(),
                  QString::fromStdString(
                      fmt::format("finalHash size differs from local/server for same hash (sizes: "
                                  "final={}, local={}, server={}, forced={}; hash={})",
                                  final.size(), local.size(), server.size(), size, final.toHex())));
    final.setSize(size);
    // Written with setMarkers and not added with mark: the download or conflict that
    // handleResolution may have just set gives way to an upload.
    node.setMarkers(Marker::ForUpload | Marker::Rehash);
}

// When one kind of change covers the whole node, or there is none, the result equals one side and
// that side's hash can be taken over. A mix such as ForUpload with ForDownload gives a state that
// neither side has, so the hash must be computed anew, which Rehash asks for.
void applyCombinedMarkers(Node &node, Markers markers)
{
    node.setMarkers(markers);
    if (markers == markerBits(Marker::ForDownload) || markers == markerBits(Marker::ForLocalRemove))
        node.hash(Location::Final) = node.hash(Location::Server);
    else if (markers == 0 || markers == markerBits(Marker::ForUpload)
             || markers == markerBits(Marker::ForServerRemove))
        node.hash(Location::Final) = node.hash(Location::Local);
    else
        node.mark(Marker::Rehash);
}

// Forces an upload when both sides have the document but in different versions, even if no file
// differs: local version 4 against server version 3 is enough. A server hash without a version is
// left alone.
void ResolveTreeHelper::checkSchemaMigration(EntryNode &entry)
{
    const NodeHash &local = entry.hash(Location::Local);
    const NodeHash &server = entry.hash(Location::Server);
    if (local.isEmpty() || server.isEmpty() || !server.version()
        || local.version() == server.version())
        return;
    LOG_DEBUG(lcSynchronizer,
              "Entry={} (markers={}) local version {} != server version {}. Force upload",
              entry.path(), readable(entry.markers()), local, server);
    entry.mark(Marker::ForUpload | Marker::Rehash);
}

void ResolveTreeHelper::overrideRemoveOfEntry(EntryNode &entry)
{
    // Only a document that was known before and is now missing on at least one side can be a
    // removal to reconsider.
    if (entry.hash(Location::Previous).isEmpty() || entry.isMarked(Marker::IgnorePreviousHash)
        || (!entry.hash(Location::Server).isEmpty() && !entry.hash(Location::Local).isEmpty()))
        return;
    if (undeleteEntryWithoutTombstone(entry))
        return;
    const quint32 finalCount = entry.childCount(Location::Final);
    // No file is left by the resolution, so the removal is complete and stands.
    if (finalCount == 0)
        return;
    const quint32 serverCount = entry.childCount(Location::Server);
    const quint32 localCount = entry.childCount(Location::Local);
    if (serverCount > 0 && localCount > 0)
        return;
    // One surviving file among two or more may be just the metadata, which is no document by
    // itself. This has to be tried before the cases below, which would bring the whole document
    // back for its sake.
    if (finalCount == 1 && entry.children().size() >= 2 && deleteEntryWithMetafileOnly(entry))
        return;
    // The server removed the document but some file changed here. Of five local files, four
    // unchanged ones resolve to RemoveLocal and one edited page to Local; uploading only that page
    // would leave a broken document, so all five are uploaded.
    if (serverCount == 0 && localCount > 0) {
        LOG_INFO(lcSynchronizer,
                 "Resolver got local remove for entry {}, but not all files were removed. "
                 "Uploading instead",
                 entry.id());
        undeleteEntry(entry, Resolution::Local);
    } else if (serverCount > 0 && localCount == 0) {
        LOG_INFO(lcSynchronizer,
                 "Resolver got server remove for entry {}, but all files were not removed. "
                 "Downloading instead",
                 entry.path());
        undeleteEntry(entry, Resolution::Server);
    }
}

bool ResolveTreeHelper::undeleteEntryWithoutTombstone(EntryNode &entry)
{
    if (!entry.isMarked(Marker::ForServerRemove)
        || FileSystem::instance().exists(
            m_rootPath + (m_rootPath.endsWith(u'/') ? QString() : QStringLiteral("/"))
            + entry.id().toString() + QStringLiteral(".tombstone")))
        return false;
    const entry::Id id = entry.id();
    // One file whose path does not belong to the document's id is enough to give up the recovery
    // and let the removal go on to the other checks.
    const bool allBelong
        = std::all_of(entry.children().begin(), entry.children().end(), [&id](const auto &child) {
              return entry::file::Path(child->path()).belongsTo(id);
          });
    if (!allBelong)
        return false;
    const quint32 serverCount = entry.childCount(Location::Server);
    LOG_WARNING(lcSynchronizer,
                "Entry {} is deleted locally, but no tombstone marker found. Will try to un-delete "
                "entry with {} files",
                id, serverCount);
    reportMessage(SyncReport::InfoType::UndeleteRemovalWithoutTombstone, id.toByteArray(),
                  QStringLiteral("entry has %1 files to download").arg(serverCount));
    undeleteEntry(entry, Resolution::Server);
    return true;
}

bool ResolveTreeHelper::deleteEntryWithMetafileOnly(EntryNode &entry)
{
    Node *metadata = entry.findChild(entry.path() + ".metadata");
    if (!metadata || metadata->hash(Location::Final).isEmpty())
        return false;
    LOG_INFO(lcSynchronizer, "Only metadata of document left due to conflict: {}, removing",
             entry.path());
    // An upload marker means that the metadata survived on this device, so it is removed here;
    // otherwise it was to come from the server and is removed there. The marker is taken off the
    // document too, since the files' markers have already been combined into it.
    if (metadata->isMarked(Marker::ForUpload)) {
        metadata->unmark(Marker::ForUpload);
        entry.unmark(Marker::ForUpload);
        metadata->mark(Marker::ForLocalRemove);
    } else {
        metadata->unmark(Marker::ForDownload);
        entry.unmark(Marker::ForDownload);
        metadata->mark(Marker::ForServerRemove);
    }
    // With the Final hashes cleared, neither the metadata nor the document counts as something
    // that remains after the sync.
    metadata->hash(Location::Final).clear();
    entry.hash(Location::Final).clear();
    return true;
}

// Brings the document and its files to the state of one side. A file absent on that side gets an
// empty Final hash and no transfer marker, so nothing is requested that does not exist there.
void undeleteEntry(EntryNode &entry, Resolution resolution)
{
    PESTD_ASSERT(resolution == Resolution::Local || resolution == Resolution::Server,
                 "We should only be undeleting to local/server state");
    const bool server = resolution == Resolution::Server;
    const auto undelete = [server](Node &node) {
        const Location from = server ? Location::Server : Location::Local;
        node.hash(Location::Final) = node.hash(from);
        node.unmark(server ? Marker::ForServerRemove : Marker::ForLocalRemove);
        if (!node.hash(from).isEmpty())
            node.mark(server ? Marker::ForDownload : Marker::ForUpload);
    };
    undelete(entry);
    for (const auto &child : entry.children())
        undelete(*child);
}

// Builds the list from markers that are already on the documents and resolves nothing, so the tree
// has to be resolved first. The order is the same as that of resolveTreeForCheck.
DownloadEstimates collectDownloadEstimates(RootNode &root)
{
    DownloadEstimates estimates;
    for (const auto &entry : root.entries()) {
        if (const std::optional<DownloadEstimate> estimate = estimateOf(*entry))
            estimates.push_back(*estimate);
    }
    sortEstimates(estimates);
    return estimates;
}

} // namespace qzsync
