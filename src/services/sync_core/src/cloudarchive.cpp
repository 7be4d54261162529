/*
 * Moves a document between its full and its archived form, working on its node tree and its files
 * together. archiveEntry first resolves the content children against the server, then aligns their
 * local hashes, and deletes content files only once these steps have passed without an error. The
 * archived state is held twice, as a marker file on disk and as a marker on the node. Un-archiving
 * fetches nothing itself: it either marks the content children and leaves both markers standing,
 * or removes the markers.
 */
#include "cloudarchive.h"

#include "hash-helper.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"

#include "entryfile/entry-files.h"
#include "entryfile/path.h"
#include "filesystem/file-system.h"

namespace qzsync {
namespace {

// The entry's hash is derived from its children's, so this must follow each change to their local
// hashes. The schema version already in use is passed on.
void recomputeLocal(EntryNode &entry)
{
    entry.hash(Location::Local)
        = computeParentHash(entry, Location::Local, entry.hash(Location::Local).schemaVersion());
}

// The server counts as having no document when its hash is empty or, up to hashOfHashesV3 or
// without a version, when it equals a default-constructed Hash. Under a newer version those same
// bytes count as a document.
bool serverHasNoDocument(const EntryNode &entry)
{
    const NodeHash &server = entry.hash(Location::Server);
    if (server.isEmpty())
        return true;
    const bool oldVersion = !server.version() || *server.version() <= SchemaVersion::hashOfHashesV3;
    return oldVersion && server.bytes() == Hash().toByteArray();
}

} // namespace

// The match is exact: for the entry "abc", "abc.content" is kept, while "abc/1.rm" is content that
// archiving deletes.
bool isKeptFile(const EntryNode &entry, const QByteArray &path)
{
    const QByteArray &id = entry.path();
    return path == id + ".metadata" || path == id + ".content" || path == id + ".pagedata";
}

std::optional<ArchiveError> archiveEntry(const entry::Files &files, EntryNode &entry,
                                         ArchiveMode mode)
{
    // Nothing to do counts as success. In PartiallyArchived mode this test lets the entry through,
    // so that an unfinished archive can be completed.
    if (isAlreadyArchived(entry, mode))
        return std::nullopt;
    if (auto error = checkFailureMarker(files, entry))
        return error;
    auto children = calculateResolutions(files, entry, mode);
    if (!children)
        return children.unwrap_error_as();
    if (auto error = checkSyncRequirement(children.unwrap_as(), entry, mode))
        return error;
    return finishArchiving(files, entry);
}

// More than a query: when it returns true, it has also brought the entry's local hashes up to date
// through updateArchivedEntry.
bool isAlreadyArchived(EntryNode &entry, ArchiveMode mode)
{
    if (!entry.isMarked(Marker::Archived) || mode != ArchiveMode::NotArchived)
        return false;
    LOG_WARNING(lcCloudArchive, "Archive request for already archived document: {}", entry.path());
    updateArchivedEntry(entry);
    return true;
}

std::optional<ArchiveError> checkFailureMarker(const entry::Files &files, const EntryNode &entry)
{
    if (!files.hasFailureMarker())
        return std::nullopt;
    LOG_WARNING(lcCloudArchive, "Entry has failure marker, unable to archive: {}", entry.path());
    return ArchiveError::FailureMarker;
}

// Stops at the first child that rules out archiving. The list holds plain pointers into the
// entry's children, so it is valid only while the entry keeps them.
pestd::expected<std::vector<ChildResolution>, ArchiveError>
calculateResolutions(const entry::Files &files, EntryNode &entry, ArchiveMode mode)
{
    std::vector<ChildResolution> list;
    for (const auto &child : entry.children()) {
        const QByteArray &path = child->path();
        if (isKeptFile(entry, path))
            continue;
        // Just paths with two slashes are tested: "abc/def/1.png" is refused if
        // "abc/def/1.png.deleted" exists on disk, while "abc/1.rm" is not looked up.
        if (path.count('/') == 2
            && FileSystem::instance().exists(entry::file::absolutePath(files.rootPath(), path)
                                             + QStringLiteral(".deleted"))) {
            LOG_WARNING(lcCloudArchive, "Entry has deleted resource for {}, unable to archive",
                        path);
            return pestd::make_unexpected(ArchiveError::HasDeletedResources);
        }
        const Resolution resolution = ResolveTreeHelper::compare(*child);
        if (resolution == Resolution::Conflict) {
            LOG_WARNING(lcCloudArchive, "Entry has conflicts in {}, unable to archive", path);
            return pestd::make_unexpected(ArchiveError::HasConflicts);
        }
        // A local change found while finishing an earlier archive is reported as a conflict.
        // checkSyncRequirement asserts that no such child reaches it.
        if (resolution == Resolution::Local && mode == ArchiveMode::PartiallyArchived)
            return pestd::make_unexpected(ArchiveError::HasConflicts);
        list.push_back({child.get(), resolution});
    }
    return list;
}

// Changes the tree even when it returns an error: the loop goes through all the children, so their
// hashes are aligned and the entry's is recomputed before RequiresSyncBeforeFinish is returned.
std::optional<ArchiveError> checkSyncRequirement(const std::vector<ChildResolution> &children,
                                                 EntryNode &entry, ArchiveMode mode)
{
    bool requiresSync = false;
    for (const auto &[child, resolution] : children) {
        LOG_DEBUG(lcCloudArchive, "checking child {} with resolution {}", child->path(),
                  resolution);
        switch (resolution) {
        case Resolution::Nothing:
        case Resolution::Server:
        case Resolution::Either:
            // The local hash takes the server's value without any content being fetched, as the
            // file is about to leave the disk. A child marked MissingUpstream still calls for a
            // sync, though its two hashes now agree.
            child->hash(Location::Local) = child->hash(Location::Server);
            requiresSync = requiresSync || child->isMarked(Marker::MissingUpstream);
            break;
        case Resolution::Local:
            PESTD_ASSERT(mode != ArchiveMode::PartiallyArchived,
                         "mode != ArchiveMode::PartiallyArchived");
            requiresSync = true;
            break;
        case Resolution::RemoveLocal:
            break;
        // In a first archive, a file removed locally is a removal the server has yet to learn of.
        // In a partial one, the earlier run may have deleted the file itself, so taking the
        // server's hash keeps the cloud's copy from being removed.
        case Resolution::RemoveServer:
            if (mode == ArchiveMode::NotArchived) {
                requiresSync = true;
            } else {
                LOG_WARNING(lcCloudArchive, "Skipping server remove for: {}", child->path());
                child->hash(Location::Local) = child->hash(Location::Server);
            }
            break;
        case Resolution::Conflict:
            PESTD_ASSERT(false, "cloudarchive: conflict in wrong state: {}",
                         child->path().toStdString());
            break;
        }
    }
    recomputeLocal(entry);
    return requiresSync ? std::optional(ArchiveError::RequiresSyncBeforeFinish) : std::nullopt;
}

std::optional<ArchiveError> finishArchiving(const entry::Files &files, EntryNode &entry)
{
    LOG_DEBUG(lcCloudArchive, "finish archiving: {}", entry.path());
    FileSystem &fileSystem = FileSystem::instance();
    const QString marker = files.cloudArchivePath();
    // The marker is written before any file is deleted: if the run breaks off halfway, the disk
    // still shows that the document was being archived. A marker already there is accepted, so the
    // step can be repeated.
    if (fileSystem.exists(marker)) {
        LOG_DEBUG(lcCloudArchive, "Marker already present when finishing archiving: {}",
                  entry.path());
    } else if (!fileSystem.writeFile(marker, QByteArrayLiteral("{}"))) {
        LOG_WARNING(lcCloudArchive, "Unable to write archived file for: {}", entry.path());
        return ArchiveError::FileSystemError;
    }
    entry.mark(Marker::Archived);
    bool removed = true;
    for (const auto &child : entry.children()) {
        if (isKeptFile(entry, child->path()))
            continue;
        const QString absolute = entry::file::absolutePath(files.rootPath(), child->path());
        // A file that is already gone is no error, which lets a repeated run deal with just what
        // the last one left.
        if (!fileSystem.exists(absolute))
            continue;
        LOG_INFO(lcCloudArchive, "cloudarchive: removing file for: {}", child->path());
        // One failed removal does not end the loop; the other files are still removed and the
        // error is returned afterwards.
        if (!fileSystem.remove(absolute)) {
            LOG_WARNING(lcCloudArchive, "cloudarchive: unable to remove {}", child->path());
            removed = false;
        }
    }
    if (!removed) {
        // The marker file stays and the node marker goes: the two disagree, so the next batch
        // finishes this archive again instead of taking content on disk as archived.
        entry.unmark(Marker::Archived);
        return ArchiveError::FileSystemError;
    }
    return std::nullopt;
}

// Makes an archived entry follow the server without touching files. The entry must carry the node
// marker, otherwise nothing changes.
void updateArchivedEntry(EntryNode &entry)
{
    if (!entry.isMarked(Marker::Archived)) {
        LOG_CRITICAL(lcCloudArchive, "Entry not marked as archived: {}", entry.path());
        return;
    }
    if (entry.hash(Location::Local) == entry.hash(Location::Server)) {
        LOG_DEBUG(lcCloudArchive, "No changes in entry: {}", entry.path());
        return;
    }
    const bool noDocument = serverHasNoDocument(entry);
    bool updated = false;
    for (const auto &child : entry.children()) {
        if (child->hash(Location::Local) == child->hash(Location::Server))
            continue;
        // A page with local hash A and server hash B takes B. A changed metadata file keeps its
        // local hash, so the edit still shows as a difference, unless the server has no document:
        // then it goes back to its previous hash.
        if (!isKeptFile(entry, child->path()))
            child->hash(Location::Local) = child->hash(Location::Server);
        else if (noDocument)
            child->hash(Location::Local) = child->hash(Location::Previous);
        LOG_DEBUG(lcCloudArchive, " updating child: {}", child->path());
        updated = true;
    }
    if (!updated)
        return;
    const QByteArray before = entry.hash(Location::Local).toHex();
    recomputeLocal(entry);
    LOG_DEBUG(lcCloudArchive, "update local hash for: {} from: {} to: {} ", entry.path(), before,
              entry.hash(Location::Local).toHex());
}

// Either marker alone is enough to go on. With MarkedForRedownload both are left as they were, and
// it takes a call to removeArchiveMarkers to clear them.
UnarchiveResult tryToUnarchive(const entry::Files &files, EntryNode &entry)
{
    LOG_DEBUG(lcCloudArchive, "trying to unarchive: {}", entry.path());
    const bool markerFile = FileSystem::instance().exists(files.cloudArchivePath());
    if (!markerFile && !entry.isMarked(Marker::Archived)) {
        LOG_WARNING(lcCloudArchive, "Nothing to un-archive, no archive markers present: {}",
                    entry.path());
        return UnarchiveResult::Unarchived;
    }
    if (entry.hash(Location::Server).isEmpty()) {
        // Without a server document there is nothing to fetch, so un-archiving goes on only if
        // some content child has a local hash; the kept files do not count.
        const bool localContent = std::any_of(
            entry.children().begin(), entry.children().end(), [&entry](const auto &child) {
                return !isKeptFile(entry, child->path()) && !child->hash(Location::Local).isEmpty();
            });
        if (!localContent) {
            LOG_WARNING(lcCloudArchive, "No document in server, unable to un-archive: {}",
                        entry.path());
            updateArchivedEntry(entry);
            return UnarchiveResult::Failed;
        }
        LOG_WARNING(lcCloudArchive, "No document in server, but some local files. Un-archive: {}",
                    entry.path());
    }
    if (entry.hash(Location::Local) != entry.hash(Location::Server)) {
        for (const auto &child : entry.children()) {
            if (isKeptFile(entry, child->path()))
                continue;
            LOG_DEBUG(lcCloudArchive, " - clearing previous hash for: {}", child->path());
            // The previous hash itself stays stored; the child just gets a marker.
            child->setMarkers(markerBits(Marker::IgnorePreviousHash));
        }
        return UnarchiveResult::MarkedForRedownload;
    }
    LOG_WARNING(lcCloudArchive, "Nothing to un-archive, all files present for: {}", entry.path());
    removeArchiveMarkers(files, entry);
    return UnarchiveResult::Unarchived;
}

// The result of the removal is dropped, as the file may be absent: tryToUnarchive also gets here
// with the node marker alone.
void removeArchiveMarkers(const entry::Files &files, EntryNode &entry)
{
    LOG_DEBUG(lcCloudArchive, "finished un-archiving: {}", entry.path());
    entry.unmark(Marker::Archived);
    (void)FileSystem::instance().remove(files.cloudArchivePath());
}

} // namespace qzsync
