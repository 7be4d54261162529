/*
 * Applies removals to the library folder and calls back for each path that is really gone or
 * marked deleted. Ordinary files are deleted as the children are walked, while page resources are
 * collected and then marked deleted page by page. The document's directories and archive go only
 * if no child remains in its final state. A failure turns the result false but does not stop the
 * remaining removals. The check for a missing tombstone stands apart: it deletes nothing and only
 * logs and reports.
 */
#include "state-action/local-removal.h"

#include "sync-log.h"
#include "sync_core/entry-node.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include <QDateTime>

#include <array>

namespace qzsync {
namespace {

// Each suffix is appended to the entry id to name one directory to remove: for the id abc,
// .thumbnails gives abc.thumbnails.
constexpr std::array<QStringView, 4> kRemovedDirectorySuffixes
    = {u"", u".thumbnails", u".textconversion", u".highlights"};

// Two slashes mean three parts, the form softDeleteEntryResources() splits again: abc/page/file is
// a page resource, abc/file with its one slash is not.
bool isPageResource(const QByteArray &path)
{
    return path.count('/') == 2;
}

// Announces a removal only when it happened.
bool removeAndAnnounce(const QString &absolute, const entry::file::Path &relative,
                       const PathDeleted &pathDeleted)
{
    if (!FileSystem::instance().remove(absolute)) {
        LOG_WARNING(lcSynchronizer, "Failed to remove {}, keeping the entry for the next sync",
                    relative);
        return false;
    }
    pathDeleted(relative);
    return true;
}

} // namespace

// The entry's own mark comes first: without it the children's marks are not looked at and the
// result is true, as there was nothing to do.
bool removeLocalFiles(const QString &rootPath, EntryNode &entry, const PathDeleted &pathDeleted)
{
    if (!entry.isMarked(Marker::ForLocalRemove))
        return true;
    bool removed = true;
    QStringList resources;
    for (const auto &child : entry.children()) {
        if (!child->isMarked(Marker::ForLocalRemove))
            continue;
        const entry::file::Path path(child->path());
        if (isPageResource(child->path())) {
            resources.append(path.toString());
            continue;
        }
        LOG_DEBUG(lcSynchronizer, " - deleting {}", path);
        // The removal stands left of the && so that it runs even after an earlier failure. With
        // the operands swapped, the first failure would skip all later files.
        removed = removeAndAnnounce(entry::file::absolutePath(rootPath, path), path, pathDeleted)
            && removed;
    }
    removed = softDeleteEntryResources(rootPath, entry.id(), resources, pathDeleted) && removed;
    // Children left in the final state mean that the document lives on with fewer files, so its
    // directories have to stay.
    if (entry.childCount(Location::Final) != 0)
        return removed;
    LOG_DEBUG(lcSynchronizer, " - deleting local directories: {}", entry.path());
    for (const QStringView suffix : kRemovedDirectorySuffixes) {
        const entry::file::Path directory = entry.id() + suffix;
        LOG_DEBUG(lcSynchronizer, "removing directory: {}", directory);
        removed = removeAndAnnounce(entry::file::absolutePath(rootPath, directory), directory,
                                    pathDeleted)
            && removed;
    }
    // The archive is optional, so it is looked for first; a document without one does not count as
    // a failed removal.
    const entry::Files files(rootPath, entry.id());
    const QString archive = files.cloudArchivePath();
    if (!archive.isEmpty() && FileSystem::instance().exists(archive))
        removed = removeAndAnnounce(archive, entry.id() + u".cloudarchive", pathDeleted) && removed;
    return removed;
}

// Takes the resources in order and remembers only the current page, so paths of one page should
// stand together. A page that comes up again later is entered afresh, with its stale marker set
// and cleared once more.
bool softDeleteEntryResources(const QString &rootPath, const entry::Id &id,
                              const QStringList &resources, const PathDeleted &pathDeleted)
{
    if (resources.isEmpty())
        return true;
    const entry::Files files(rootPath, id);
    QString currentPage;
    bool hadMarker = false;
    bool marked = true;
    // Clears only a marker that was set here. One found on entering the page belongs to other work
    // and stays.
    const auto leavePage = [&] {
        if (!currentPage.isEmpty() && !hadMarker) {
            LOG_DEBUG(lcSynchronizer, "clear stale resource marker for page: {}", currentPage);
            (void)files.clearPageStaleMarker(currentPage);
        }
    };
    for (const QString &resource : resources) {
        const auto parts = entry::file::splitThreePartPath(resource);
        if (!parts || parts->id != id) {
            LOG_WARNING(lcSynchronizer, "Invalid resource path: {} for entry {}", resource, id);
            continue;
        }
        const QString page = parts->middle.toString();
        // The previous page is closed before currentPage and hadMarker change, because leavePage
        // reads both. For files of pages p1, p1, p2 this happens on entering p1 and p2, and the
        // first time does nothing, as no page is open yet.
        if (page != currentPage) {
            leavePage();
            currentPage = page;
            hadMarker = files.pageHasStaleMarker(page);
            if (!hadMarker) {
                // Set before the first resource of the page is marked deleted and cleared after
                // the last, so the page counts as stale while its files are changing.
                LOG_DEBUG(lcSynchronizer, "set stale resource marker for page: {}", page);
                (void)files.setPageStaleMarker(page);
            }
            LOG_DEBUG(lcSynchronizer, "Soft-deleting resources for page: {}", page);
        }
        LOG_DEBUG(lcSynchronizer, "- soft-deleting resource file: {}", resource);
        if (files.setResourceDeletedMarker(page, parts->last.toString())) {
            pathDeleted(entry::file::Path(resource.toUtf8()));
        } else {
            LOG_WARNING(lcSynchronizer, "Failed to mark resource {} deleted", resource);
            marked = false;
        }
    }
    // No further page follows to close the last one, so it is closed here.
    leavePage();
    return marked;
}

// Goes on only for a document that was synced before, is still in the cloud and has no local hash,
// unless its previous hash is to be ignored. A tombstone explains the absence and ends the check
// as well.
void checkAndSendMissingTombstoneReport(SyncReport &report, const EntryNode &entry,
                                        const QString &rootPath)
{
    if (entry.hash(Location::Previous).isEmpty() || entry.isMarked(Marker::IgnorePreviousHash)
        || entry.hash(Location::Server).isEmpty() || !entry.hash(Location::Local).isEmpty())
        return;
    const entry::Files files(rootPath, entry.id());
    FileSystem &fileSystem = FileSystem::instance();
    if (fileSystem.exists(files.tombstonePath()))
        return;
    const QString prefix = QString::fromUtf8(entry.path());
    auto names
        = fileSystem.listRecursive(rootPath, FileSystem::startsWith(prefix), FileSystem::Files);
    // Without the listing of the library folder there is no report. If only the document's own
    // folder cannot be listed, as below, the report goes out with the names found so far.
    if (!names) {
        LOG_WARNING(lcSynchronizer, "Failed to list files for node={}: {}", entry.path(),
                    names.unwrap_error_as());
        return;
    }
    std::vector<QString> all = std::move(names).unwrap_as();
    const QString folder = files.documentPath();
    if (auto inFolder = fileSystem.listRecursive(folder, {}, FileSystem::Files)) {
        all.insert(all.end(), inFolder.unwrap_as().begin(), inFolder.unwrap_as().end());
    } else {
        LOG_DEBUG(lcSynchronizer, "Failed to list files for path={}: {}", folder,
                  inFolder.unwrap_error_as());
    }
    QStringList shown;
    for (std::size_t i = 0; i < all.size() && i < 20; ++i)
        shown.append(all[i]);
    // The total is given once there are 20 names: 19 files are simply joined by commas, while 25
    // read as "25 files (first 20: ...)".
    const QString text = all.size() >= 20 ? QString::fromStdString(fmt::format(
                             "{} files (first {}: {})", all.size(), 20, shown.join(u',')))
                                          : shown.join(u',');
    LOG_WARNING(lcSynchronizer, "Deleting entry without tombstone: {} with {} file(s): {}",
                entry.path(), all.size(), text);
    (void)report.logReport(SyncReport::Msg {SyncReport::ErrorType::RemoveWithoutTombstone,
                                            entry::file::Path(entry.path()), text,
                                            QDateTime::currentMSecsSinceEpoch()});
}

} // namespace qzsync
